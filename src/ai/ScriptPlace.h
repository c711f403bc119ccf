#pragma once
// Where a level object's damaged data lies, for its reports: the instantiation script whose
// objects are being made and linked, and the object's kind and instance name. The world
// manager holds a CInstanceScriptReading for as long as it reads a script (its paths, its
// objects and their postLoad), so a report made anywhere in that time names the file.
//
//   CInstanceScriptReading reading("data\\levels\\vale\\instancescript1.txt");
//   ...
//   reportScriptObject(this, "Route0 " + name + ": no path has this name");
//   // logs "data\levels\vale\instancescript1.txt: Spawner vale spawner: Route0 ...: no path has this name"
//
// Outside a script's reading (objects set up in code, units spawned later) the place is the
// kind and name alone.
#include <string>

class CGameObject;

class CInstanceScriptReading {
 public:
  explicit CInstanceScriptReading(const char* file);
  ~CInstanceScriptReading();
  CInstanceScriptReading(const CInstanceScriptReading&) = delete;
  CInstanceScriptReading& operator=(const CInstanceScriptReading&) = delete;

  // The script being read; empty when none is.
  static const std::string& file();

 private:
  std::string d_previous;  // readings nest: a script read while another is restores it
};

// "<script>: <kind> <instance name>", or "<kind> <instance name>" outside a script's reading;
// the kind is the object's type name, the block name the script gives it.
std::string scriptObjectPlace(const CGameObject* object);
// Logs "<place>: <what>" as a failed assertion: the level goes on.
void reportScriptObject(const CGameObject* object, const std::string& what);
