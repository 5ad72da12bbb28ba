// LogString: a text appended to a log file.
#include <moxutil.h>

#include <cstring>

extern "C" void LogString(const char* fileName, const char* text) {
  if (fileName == nullptr || text == nullptr) return;
  MoxFile* file = MoxFileOpen(1024, fileName, MOXFILE_READWRITE);
  if (file != nullptr) {
    // Moving to the current size makes the write append after the text already there.
    MoxFileSetPos(file, MoxFileSize(file));
  } else {
    // A name that cannot be opened is created instead; if that fails too, the text is dropped.
    file = MoxFileCreate(1024, fileName);
    if (file == nullptr) return;
  }
  MoxFilePut(file, text, static_cast<uint32_t>(std::strlen(text)));
  MoxFileClose(file);
}
