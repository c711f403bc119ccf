/*
 * Reads a script by letting the reader bind its variables before the file loads.
 */
#include "animation/ScriptReader.h"

#include "utility/iniManager.h"

bool CScriptReader::readScript(CScriptReader* reader, const char* fileName) {
  if (!reader || !fileName) return false;
  CIniManager ini;
  reader->attach(&ini);
  if (!ini.load(fileName)) return false;
  reader->finish();
  return true;
}
