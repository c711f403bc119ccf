#pragma once
// A record filled from a settings file through the ini manager: attach binds its fields
// to keys, the manager's load writes the values the file holds, finish follows a
// successful load.
class CIniManager;

class CScriptReader {
 public:
  virtual void attach(CIniManager* iniManager) = 0;
  virtual void finish() = 0;

  // Reads one script through a fresh ini manager: attach, load, finish. False when the
  // file does not load.
  static bool readScript(CScriptReader* reader, const char* fileName);

 protected:
  // Readers are members of their owners and are never deleted through this interface.
  ~CScriptReader() = default;
};
