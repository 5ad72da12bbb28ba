/* A C program of the library's users: it includes only moxutil.h, links only the shared library
 * and calls every exported function once, with harmless arguments, in a scratch folder given as
 * its argument. It checks little of the results (the module tests do that): that every export
 * is there under its name with C linkage, takes its documented arguments in their order and
 * survives an ordinary call.
 *
 * Exports still being added by other work are named in the comment marked PENDING in main():
 * their calls join this program when they land. */
#define _POSIX_C_SOURCE 200809L
#include <moxutil.h>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Counted by CHECK; main returns 1 if any check failed, and the checks after a failure still run. */
static int failures = 0;

/* Prints the failed expression and its source line. The do/while(0) makes the macro one statement
   that can stand in an if without braces. */
#define CHECK(condition)                                                   \
  do {                                                                     \
    if (!(condition)) {                                                    \
      fprintf(stderr, "moxutil_calls: %s failed (line %d)\n", #condition, __LINE__); \
      ++failures;                                                          \
    }                                                                      \
  } while (0)

/* Little-endian, low byte first; Put32 writes the low 16 bits first, so its four bytes are also
   low to high. */
static void Put16(FILE* file, unsigned value) {
  fputc((int)(value & 0xFF), file);
  fputc((int)((value >> 8) & 0xFF), file);
}

static void Put32(FILE* file, unsigned long value) {
  Put16(file, (unsigned)(value & 0xFFFF));
  Put16(file, (unsigned)((value >> 16) & 0xFFFF));
}

/* A 4 x 4 picture of 8-bit indices. */
static void WriteBmp(const char* name) {
  FILE* file = fopen(name, "wb");
  int i;
  if (file == NULL) return;
  fputs("BM", file);
  /* The whole file: 14-byte file header, 40-byte info header, 1024-byte palette and 16 pixel
     bytes. */
  Put32(file, 14 + 40 + 1024 + 16);
  Put32(file, 0);
  /* Offset of the pixels, which start right after the palette. */
  Put32(file, 14 + 40 + 1024);
  Put32(file, 40);
  Put32(file, 4);
  Put32(file, 4);
  Put16(file, 1);
  Put16(file, 8);
  /* The six info fields after the bit depth; only the colours-used field (index 4) is not zero,
     and it is 256. */
  for (i = 0; i < 6; ++i) Put32(file, i == 4 ? 256 : 0);
  /* Puts i in the blue, green and red bytes of entry i, a grey ramp. */
  for (i = 0; i < 256; ++i) Put32(file, (unsigned long)i * 0x010101UL);
  /* Each 4-pixel row is 4 bytes, already a multiple of 4, so no padding is needed; the values are
     0, 16, ... 240. */
  for (i = 0; i < 16; ++i) fputc(i * 16, file);
  fclose(file);
}

/* A tenth of a second of 8-bit mono sound at 11025 samples a second. */
static void WriteWave(const char* name) {
  FILE* file = fopen(name, "wb");
  int i;
  if (file == NULL) return;
  fputs("RIFF", file);
  /* 36 counts "WAVE", the 24-byte format chunk and the 8-byte data header, plus the 1102 sample
     bytes. */
  Put32(file, 36 + 1102);
  fputs("WAVEfmt ", file);
  Put32(file, 16);
  Put16(file, 1);
  Put16(file, 1);
  Put32(file, 11025);
  /* One byte per sample in mono, so the byte rate equals the sample rate. */
  Put32(file, 11025);
  Put16(file, 1);
  Put16(file, 8);
  fputs("data", file);
  Put32(file, 1102);
  /* Unsigned 8-bit samples centred on 128: (i % 32) - 16 runs from -16 to 15, giving a sawtooth
     from 112 to 143. */
  for (i = 0; i < 1102; ++i) fputc(128 + (i % 32) - 16, file);
  fclose(file);
}

static void CallTextHelpers(void) {
  char text[MOX_PATH_SIZE];
  char token[MOX_PATH_SIZE];
  char number[64];
  int32_t numerator = 0;
  int32_t denominator = 0;
  uint32_t a = 30000;
  uint32_t b = 1001;

  strcpy(text, "  \"a b\" c  ");
  Trim(text);
  TrimAscii(text);
  TrimL(text);
  GetAndRemoveFirstQuoted(token, text);
  /* The trims leave the quoted part first in text, so the first token is the text inside the
     quotes. */
  CHECK(strcmp(token, "a b") == 0);
  GetAndRemoveFirst(token, text);
  strcpy(text, "\"quoted\"");
  RemoveQuotes(text);
  CHECK(strcmp(text, "quoted") == 0);
  strcpy(text, "dir");
  AddBackslash(text);
  CHECK(findchar("abc", 'b') != NULL);

  strcpy(text, "in.flc /q /n12 /sname /f30000:1001 -x");
  CHECK(GetSwitch(text, 'Q') != 0);  /* switch characters are named in upper case */
  CHECK(GetSwitchNum(text, 'N', 0) == 12);
  CHECK(GetSwitchStr(text, 'S', token, "") != 0);
  /* Reads the /f30000:1001 switch as a numerator and a denominator; the result is not checked. */
  GetSwitchFractional(text, 'F', &numerator, &denominator, 1, 1);
  RemoveMinusSwitches(text);

  CHECK(atofr("29.97", &numerator, &denominator) != NULL);
  GCDNums(&a, &b);
  U32toa(number, 4294967295u);
  CHECK(atoU32("42") == 42);
  CommaNum(number, 1234567);
  GetElapsedTime(number, 61000);
  (void)MakeFrameRate(15);
}

/* Needs in.bmp, which main writes before any of these calls, for moxfilesize and CheckForDup. */
static void CallPathsAndMemory(const char* folder) {
  char path[MOX_PATH_SIZE];
  char name[MOX_PATH_SIZE];
  void* block;

  CHECK(HasExtension("picture.bmp") != NULL);
  snprintf(path, sizeof path, "%s/x.bmp", folder);
  ExpandFileName(path);
  snprintf(path, sizeof path, "%s", folder);
  CHECK(IsDirectory(path, 1) != 0);
  snprintf(path, sizeof path, "%s/x.bmp", folder);
  GetFilePieces(path, 1, 1, 1, 0);
  (void)GetDrive(path);
  CHECK(GetTempName(name, folder, "mox", 7) != NULL);
  snprintf(path, sizeof path, "%s/in.bmp", folder);
  CHECK(moxfilesize(path) > 0);
  CHECK(CheckForDup(path, "out.bmp") != 0);

  block = utilmalloc(100);
  /* The block must be 32-byte aligned as well as non-null. */
  CHECK(block != NULL && ((uintptr_t)block % 32) == 0);
  utilfree(block);
  (void)CopyData(NULL, 0, 0x1234, 0, NULL);
  (void)MoxTimerRead();
}

static void CallFilesAndHuffman(const char* folder) {
  char path[MOX_PATH_SIZE];
  char other[MOX_PATH_SIZE];
  char opened[MOX_PATH_SIZE];
  char line[64];
  uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  MoxFile* file;
  HuffEncoder* huff;
  uint32_t symbol;

  snprintf(path, sizeof path, "%s/bits.bin", folder);
  snprintf(other, sizeof other, "%s/bits2.bin", folder);
  /* Writes fields of several widths and a Huffman stream into one file, then reopens it to read
     the first fields back in the same order. */
  file = MoxFileCreate(256, path);
  CHECK(file != NULL);
  if (file == NULL) return;
  MoxFilePut8(file, 1);
  MoxFilePut16(file, 2);
  MoxFilePut32(file, 3);
  MoxFilePutBits(file, 5, 3);
  MoxFileByteAlign(file);
  MoxFileAlign(file, 4);
  (void)MoxFilePut(file, bytes, 8);
  (void)MoxFilePutNB(file, "line\n", 5);

  huff = HuffOpen(1);
  CHECK(huff != NULL);
  if (huff != NULL) {
    HuffSetOutput(huff, file);
    (void)HuffInitStats(huff);
    (void)HuffInitLasts(huff);
    /* Every symbol is counted before HuffStartEncode, and then the same sequence 0..4 repeated is
       encoded. */
    for (symbol = 0; symbol < 16; ++symbol) HuffAddStat(huff, symbol % 5);
    CHECK(HuffStartEncode(huff) != HUFF_TOO_LONG);
    for (symbol = 0; symbol < 16; ++symbol) HuffEncode(huff, symbol % 5);
    HuffClose(huff);
  }
  MoxFileFlush(file, 0);
  MoxFileClose(file);

  file = MoxFileOpen(64, path, MOXFILE_READ);
  CHECK(file != NULL);
  if (file == NULL) return;
  /* Read back in write order: byte 1, 16-bit 2, 32-bit 3, then the 3-bit value 5. */
  CHECK(MoxFileGet8(file) == 1);
  CHECK(MoxFileGet16(file) == 2);
  CHECK(MoxFileGet32(file) == 3);
  CHECK(MoxFileGetBits(file, 3) == 5);
  (void)MoxFileBitPos(file);
  (void)MoxFileGetPos(file);
  (void)MoxFileIsInBuffer(file, 0);
  (void)MoxFileSetPos(file, 8);
  (void)MoxFileGet(file, bytes, 8);
  (void)MoxFileGetLine(file, line, sizeof line);
  (void)MoxFileGetNB(file, bytes, 1);
  (void)MoxFileAtEnd(file);
  CHECK(MoxFileSize(file) > 0);
  CHECK(MoxFileGetName(file, opened) != NULL); /* a whole path: MOX_PATH_SIZE bytes */
  MoxFileSetTime(file, MoxFileGetTime(file));
  MoxFileClose(file);

  file = MoxFileCreateWithRead(0, other);
  if (file != NULL) MoxFileClose(file);
  CHECK(MoxFileErase(other) == 0);        /* 0: done */
  CHECK(MoxFileRename(other, path) == 0);
  CHECK(MoxFileErase(other) == 0);
}

/* Message callbacks for the open calls; they ignore the text, and SaidToInput always answers 0. */
static void Said(const char* text, int kind) {
  (void)text;
  (void)kind;
}

static uint8_t SaidToInput(const char* text, int kind) {
  (void)text;
  (void)kind;
  return 0;
}

/* Reads in.bmp and in.wav written by main, then writes out.flc and reads it back. */
static void CallFramesFlicsAndSound(const char* folder) {
  char path[MOX_PATH_SIZE];
  char flic[MOX_PATH_SIZE];
  char wave[MOX_PATH_SIZE];
  char line[MOX_PATH_SIZE];
  char name[MOX_PATH_SIZE];
  uint8_t frame[16];
  uint8_t palette[768];
  uint8_t sound[256];
  uint32_t flags = 0, rate = 0, bits = 0, channels = 0, raw = 0, offset = 0;
  int32_t start = 0, end = 0, track = 0, level = 0, flag = 0;
  GFileInput* input;
  MoxOFlic* writer;
  MoxFlic* reader;
  SoundSource* source;
  CSFile* compressed;
  MoxFile* output;
  int i;

  snprintf(path, sizeof path, "%s/in.bmp", folder);
  snprintf(flic, sizeof flic, "%s/out.flc", folder);
  snprintf(wave, sizeof wave, "%s/in.wav", folder);

  MoxAVIInit();
  CHECK(MoxVICInit() == 2);
  strcpy(line, "in.bmp /w320 /h240");
  /* Only flags gets somewhere to write; every other output is passed as NULL. */
  GFileCommandLine(line, &flags, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
  input = GFileOpen(path, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, NULL, NULL,
                    SaidToInput);
  CHECK(input != NULL);
  if (input != NULL) {
    CHECK(GFileGet(input, 0, 0, 0, 0, 1.0f, 0) != 0);
    GFileReset(input);
    GFileClose(input);
  }
  /* A palette built from the picture (limit 1: counted, not taken over). */
  input = GFileOpen(path, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 256, 0, 0, 0, NULL, NULL,
                    SaidToInput);
  CHECK(input != NULL);
  if (input != NULL) {
    uint8_t built[768] = {0};
    CHECK(GFileBestPalette(input, built, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 1.0f, 0) == 65536);
    GFileClose(input);
  }

  for (i = 0; i < 16; ++i) frame[i] = (uint8_t)i;
  for (i = 0; i < 768; ++i) palette[i] = (uint8_t)i;
  /* One 4 x 4 frame whose indices run 0..15, with a palette whose bytes run 0..255 and then
     repeat. */
  writer = MoxOFlicCreate(flic, 4, 4, 50);
  CHECK(writer != NULL);
  if (writer != NULL) {
    (void)MoxOFlicPutNext(writer, frame, palette);
    CHECK(MoxOFlicClose(writer) > 0);
  }
  /* Opens the flic just written. */
  reader = MoxFlicOpen(flic);
  CHECK(reader != NULL);
  if (reader != NULL) {
    uint8_t decoded[16];
    (void)MoxFlicGetNext(reader, decoded);
    (void)MoxFlicGoto(reader, 0, decoded);
    CHECK(MoxFlicGetPalette(reader) != NULL);
    CHECK(MoxFlicGetName(reader, name) != NULL);
    MoxFlicClose(reader);
  }
  {
    uint8_t rgb[4 * 4 * 3];
    CHECK(convertpaltorgb(frame, 4, 4, 4, palette, rgb, 12, 24) == 1);
    /* No picture: refused at once, so no window waits for a key. */
    CHECK(viewimage(NULL, 4, 4, 4, 8, palette, "Picture") == 0);
  }
  TolvekControlPlatformFeatures(0);

  strcpy(line, "in.wav /r22050");
  SFileCommandLine(line, &rate, &bits, &channels, &start, &end, &track, &raw, &offset);
  source = SFileOpen(wave, 0, 0, 0, 0, 0, 0, 0, 0, 0, Said);
  CHECK(source != NULL);
  if (source != NULL) {
    CHECK(SFileGet(source, sound, sizeof sound) > 0);
    SFileReset(source);
    SFileClose(source);
  }
  strcpy(line, "in.wav /a104");
  CSFileCommandline(line, &level, &flag, &rate, &bits, &channels, &start, &end, &track, &raw, &offset);
  compressed = CSFileOpen(wave, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, Said);
  CHECK(compressed != NULL);
  snprintf(name, sizeof name, "%s/sound.bin", folder);
  output = MoxFileCreate(1024, name);
  /* The compressed sound is written only when both opens worked, but each is closed on its own so
     one success is still freed. */
  if (compressed != NULL && output != NULL) {
    CSFileSetOutput(compressed, output);
    CSFilePut(compressed, 512);
  }
  if (compressed != NULL) CSFileClose(compressed);
  if (output != NULL) MoxFileClose(output);
}

static int cancels = 0;
/* The cancel callback handed to StatusOpen; it only counts calls. */
static void Cancelled(void) { ++cancels; }

static int32_t Command(int32_t command, void* dialog) {
  (void)command;
  (void)dialog;
  return 0;
}

static void Tick(void* dialog) { (void)dialog; }

static intptr_t Filter(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  (void)window;
  (void)message;
  (void)wParam;
  (void)lParam;
  return 0;
}

/* Runs inside MoxDialogInit as its worker, so the dialog calls are made while the dialog exists. */
static int32_t Work(void* argument, void* dialog) {
  (void)dialog;
  (void)argument;
  CHECK(MoxDialogSetTimer(Tick, 10) != 0);
  CHECK(MoxDialogSetFilter(Filter) == Filter);
  CHECK(MoxDialogAsk("Go on?", 0) == 0);    /* nobody answers: the default, No */
  CHECK(MoxDialogMessage("Working.", 0) == 0);
  return 1;  /* closes the dialog by itself */
}

static void CallStatusAndDialogs(const char* folder) {
  char name[MOX_PATH_SIZE];
  int owner = 0;

  CHECK(StatusInit(NULL, &owner, 1) == NULL);
  CHECK(StatusOpen("Converting", "in.bmp", Cancelled) == 1);
  CHECK(StatusSet("Frame 1 of 1") == 0);
  CHECK(StatusCheck() == 0);
  CHECK(StatusAsk("Keep going?", 0) == 1);
  CHECK(StatusMessage("Note.", 0) == 0);
  CHECK(StatusMessageTitle("Note.", "Caption", 0) == 0);
  (void)StatusDoCancel();
  CHECK(StatusGetHWND() != NULL);
  CHECK(StatusClose(0) == 1);

  CHECK(MoxDialogInit(NULL, NULL, NULL, 1, 0, Work, Command) == 1);

  snprintf(name, sizeof name, "%s/log.txt", folder);
  /* Removed first so the log holds only "line\n", 5 bytes, even if an earlier run left one. */
  remove(name);
  LogString(name, "line\n");
  CHECK(moxfilesize(name) == 5);
  snprintf(name, sizeof name, "%s/none.avi", folder);
  CHECK(overwrite(name, 0) == 1);
}

/* The output writer, the true-colour reduction and the QuickTime calls (no movie here: the
 * opens fail and the other calls take their null records harmlessly). */
static void CallOutputAndMovies(const char* folder) {
  char path[MOX_PATH_SIZE];
  uint8_t frame[16];
  uint8_t palette[768];
  uint8_t rgb[4 * 4 * 4];
  uint8_t sound[64];
  OGFile* output;
  int i;
  /* The frame uses only indices 0 to 2, and the RGB pixels are 4 bytes each with the fourth set to
     255. */
  for (i = 0; i < 16; ++i) frame[i] = (uint8_t)(i % 3);
  memset(palette, 0, sizeof palette);
  /* Sets the first byte of palette entry 1; all other entries stay zero. */
  palette[3] = 255;
  for (i = 0; i < 16; ++i) {
    rgb[4 * i] = (uint8_t)(i * 16);
    rgb[4 * i + 1] = 0;
    rgb[4 * i + 2] = (uint8_t)(255 - i * 16);
    rgb[4 * i + 3] = 255;
  }
  CHECK(convertrgbtopal(16, rgb, 16, 32, 4, 4, frame, 4, palette) == 1);
  memset(sound, 0, sizeof sound);
  snprintf(path, sizeof path, "%s/out.flc", folder);
  /* Writes out.flc again, the name the flic writer used earlier, with OGFILE_NO_OVERWRITE_QUESTION
     passed. */
  output = OGFileCreate(NULL, path, 2, 15, 1, 4, 4, 0, Said, OGFILE_NO_OVERWRITE_QUESTION, 1);
  CHECK(output != NULL);
  if (output != NULL) {
    OGFilePut(output, frame, palette);
    OGFilePut(output, frame, palette);
    CHECK(OGFilePutSoundAmount(output, 22050, 16, 1) == 0);
    CHECK(OGFilePutSound(output, sound, sizeof sound) == 0);
    CHECK(OGFileClose(output) > 0);
  }
  snprintf(path, sizeof path, "%s/none.mov", folder);
  CHECK(QTFileOpen(path) == NULL);
  CHECK(QTFileGet(NULL) == 0);
  CHECK(QTFileGoto(NULL, 0) == 0);
  QTFileClose(NULL);
  CHECK(QTSFileOpen(path, 0, Said) == NULL);
  CHECK(QTSFileGet(NULL, sound, sizeof sound) == 0);
  CHECK(QTSFileGoto(NULL, 0) == 0);
  QTSFileClose(NULL);
  MoxQTShutdown();
}

int main(int argc, char** argv) {
  char path[MOX_PATH_SIZE];
  /* Exactly one argument, the scratch folder; anything else returns 2. */
  if (argc != 2) {
    fprintf(stderr, "usage: moxutil_calls SCRATCH_FOLDER\n");
    return 2;
  }
  /* The result is not checked, so an existing folder is used as it is. */
  mkdir(argv[1], 0700);
  /* The picture and the sound are written before the calls, since the path, file and sound calls
     open them. */
  snprintf(path, sizeof path, "%s/in.bmp", argv[1]);
  WriteBmp(path);
  snprintf(path, sizeof path, "%s/in.wav", argv[1]);
  WriteWave(path);

  CallTextHelpers();
  CallPathsAndMemory(argv[1]);
  CallFilesAndHuffman(argv[1]);
  CallFramesFlicsAndSound(argv[1]);
  CallStatusAndDialogs(argv[1]);
  CallOutputAndMovies(argv[1]);
  /* Any failed CHECK turns the run into exit code 1 after every group has been called. */
  if (failures != 0) {
    fprintf(stderr, "moxutil_calls: %d checks failed\n", failures);
    return 1;
  }
  printf("moxutil_calls: every export called\n");
  return 0;
}
