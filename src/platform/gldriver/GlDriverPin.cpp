/*
 * Walks the process's loaded shared objects, notes those whose path looks like a Mesa driver, and
 * opens each again with flags that pin it without loading anything new.
 */
#include "platform/gldriver/GlDriverPin.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform {

void keepGlDriverLoaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
          static_cast<std::vector<std::string>*>(found)->push_back(name);
        // Zero lets the walk go on to the next object.
        return 0;
      },
      &drivers);
  // The handles are never closed: RTLD_NODELETE marks the loaded driver itself.
  for (const std::string& driver : drivers) dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace platform
