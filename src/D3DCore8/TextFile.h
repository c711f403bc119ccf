#pragma once
// A text file that every write appends to: each call opens the file, writes and closes
// it again, so a crash keeps everything written before it. Line feeds are written as
// CR LF. A scrambled write hides the text from casual reading (each byte XOR 0xB3).
class TextFile {
 public:
  // deleteExisting: start from an empty file.
  TextFile(const char* name, bool deleteExisting);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Write(const char* text, bool scramble);
  // As Write, then CR LF when not scrambled.
  void WriteLine(const char* text, bool scramble);
  const char* GetName() const { return Name; }

 private:
  void Append(const char* text, bool scramble, bool lineEnd);

  char Name[260];
};
