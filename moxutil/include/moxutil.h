/*
 * moxutil: the media library's public C interface.
 *
 * Every exported function keeps its historical name and argument order. Texts are
 * zero-terminated 8-bit strings; path arguments name caller buffers of MOX_PATH_SIZE bytes
 * that are edited in place. Functions return their documented failure values (null, 0,
 * false or -1) and never throw.
 */
#ifndef MOXUTIL_H
#define MOXUTIL_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define MOXAPI __declspec(dllexport)
#else
#define MOXAPI __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the path buffers the path operations edit in place. */
#define MOX_PATH_SIZE 256

/* ---- Text helpers ------------------------------------------------------------------ */
/* Destinations whose size is not passed (the tokens of GetAndRemoveFirst and
 * GetAndRemoveFirstQuoted, the value of GetSwitchStr, the name of GetTempName) receive at most
 * MOX_PATH_SIZE - 1 characters plus the terminator; longer values are cut. AddBackslash appends
 * only when the result still fits MOX_PATH_SIZE bytes. */
MOXAPI void Trim(char* text);
MOXAPI void TrimAscii(char* text);
MOXAPI void TrimL(char* text);
MOXAPI void RemoveQuotes(char* text);
MOXAPI void GetAndRemoveFirst(char* destination, char* text);
MOXAPI void GetAndRemoveFirstQuoted(char* destination, char* text);
MOXAPI void AddBackslash(char* path);
MOXAPI char* findchar(const char* text, int character);

/* ---- Switch parsing (the command line is changed in place) ------------------------- */
MOXAPI int GetSwitch(char* commandLine, int switchChar);
MOXAPI int32_t GetSwitchNum(char* commandLine, int switchChar, int32_t defaultValue);
MOXAPI int GetSwitchStr(char* commandLine, int switchChar, char* destination,
                        const char* defaultText);
MOXAPI void GetSwitchFractional(char* commandLine, int switchChar, int32_t* numerator,
                                int32_t* denominator, int32_t defaultNumerator,
                                int32_t defaultDenominator);
MOXAPI void RemoveMinusSwitches(char* commandLine);

/* ---- Numbers and time -------------------------------------------------------------- */
MOXAPI const char* atofr(const char* text, int32_t* numerator, int32_t* denominator);
MOXAPI void GCDNums(uint32_t* numerator, uint32_t* denominator);
MOXAPI char* U32toa(char* destination, uint32_t value);
MOXAPI uint32_t atoU32(const char* text);
MOXAPI char* CommaNum(char* destination, uint64_t value);
MOXAPI char* GetElapsedTime(char* destination, uint32_t milliseconds);
MOXAPI int32_t MakeFrameRate(int32_t rate);

/* ---- Paths and files ----------------------------------------------------------------- */
MOXAPI char* HasExtension(const char* path);
MOXAPI void ExpandFileName(char* path);
MOXAPI int IsDirectory(char* path, int stay);
MOXAPI void GetFilePieces(char* path, int keepDrive, int keepDirectory, int keepName,
                          int keepExtension);
MOXAPI int GetDrive(char* path);
MOXAPI char* GetTempName(char* destination, const char* directory, const char* prefix,
                         uint32_t number);
MOXAPI uint64_t moxfilesize(const char* fileName);
/* False (0) when the output name is the input name (letter case ignored) or reaches the same
 * file; the error message "Output filename must be different than the input filename." is
 * then shown. */
MOXAPI int CheckForDup(const char* inputName, const char* outputName);

/* ---- Memory and messages ------------------------------------------------------------- */
MOXAPI void* utilmalloc(uint32_t size);
MOXAPI void utilfree(void* block);
MOXAPI intptr_t CopyData(void* window, intptr_t sender, uint32_t dataWord, uint32_t length,
                         const void* data);

/* ---- Status window, dialogs and log --------------------------------------------------- */
/* One status window and one dialog per process. The status window shows a status line, a
 * footer and a Cancel button: a small window where a display exists, else a progress line on
 * the terminal (Ctrl-C is the button there). Window handles are opaque values. */
typedef void (*MoxStatusCancel)(void);
MOXAPI void* StatusInit(void* module, void* owner, int closeAtOnce);
MOXAPI int StatusOpen(const char* title, const char* footer, MoxStatusCancel cancel);
/* These three answer non-zero once the status window was closed by the user. */
MOXAPI int StatusSet(const char* text);
MOXAPI int StatusCheck(void);
MOXAPI int StatusAsk(const char* question, int defaultNo);
MOXAPI int StatusMessage(const char* text, int error);
MOXAPI int StatusMessageTitle(const char* text, const char* caption, int error);
MOXAPI int StatusDoCancel(void);
MOXAPI void* StatusGetHWND(void);
MOXAPI int StatusClose(int keepOpen);

/* The dialog runner: the work function runs on a second thread while the calling thread runs
 * the dialog; its result (0: finished normally) is MoxDialogInit's. The command callback answers
 * non-zero to keep the dialog open (command 2 is Cancel); a message filter answers non-zero to
 * consume a message (close 0x10, command 0x111, timer 0x113, work done 0x8C88). */
typedef int32_t (*MoxDialogWork)(void* argument, void* dialog);
typedef int32_t (*MoxDialogCommand)(int32_t command, void* dialog);
typedef void (*MoxDialogTimer)(void* dialog);
typedef intptr_t (*MoxDialogFilter)(void* window, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam);
MOXAPI int32_t MoxDialogInit(void* module, void* owner, void* argument, int showCommand,
                             int autoClose, MoxDialogWork work, MoxDialogCommand command);
/* 1 Yes, 0 No, 2 Cancel. Style 32-63: Yes/No/Cancel, else Yes/No; default button by the low 5
 * bits (0: the second, 2: the third, else the first). */
MOXAPI int MoxDialogAsk(const char* text, uint32_t style);
/* 0 for OK, 2 otherwise. Style 32-63: OK/Cancel, else OK. */
MOXAPI int MoxDialogMessage(const char* text, uint32_t style);
MOXAPI uintptr_t MoxDialogSetTimer(MoxDialogTimer timer, uint32_t periodMs);
MOXAPI MoxDialogFilter MoxDialogSetFilter(MoxDialogFilter filter);

/* Appends the text (no line end is added) to the file, creating it when needed. */
MOXAPI void LogString(const char* fileName, const char* text);
/* True when the file may be written: it does not exist or the user agreed to replace it (on
 * the status window's question, default Yes; or in a message box, default No). */
MOXAPI int overwrite(const char* fileName, int askWithBox);

/* ---- Buffered bit-level files -------------------------------------------------------- */
#define MOXFILE_READ 250
#define MOXFILE_READWRITE 251
#define MOXFILE_CLOSED_HANDLE (-1)

typedef struct MoxFile {
  int32_t handle;       /* MOXFILE_CLOSED_HANDLE once closed */
  int32_t writeError;   /* 1 after a short write; never cleared */
  char name[260];
  uint8_t* buffer;      /* null until first transfer, or when unbuffered */
  uint32_t bufferSize;  /* 0 means unbuffered */
  uint32_t bufferEnd;   /* read: valid bytes; write: capacity */
  uint32_t bufferPos;   /* read: next byte; write: bytes waiting */
  uint64_t basePos;     /* file offset of the system file pointer */
  uint64_t knownSize;   /* UINT64_MAX until asked */
  uint32_t bitCount;    /* read: bits taken from heldByte; write: bits waiting in it */
  uint32_t heldByte;
  int32_t writeState;   /* 1 write, 0 read */
} MoxFile;

MOXAPI MoxFile* MoxFileOpen(int32_t bufferSize, const char* fileName, int mode);
MOXAPI MoxFile* MoxFileCreate(uint32_t bufferSize, const char* fileName);
MOXAPI MoxFile* MoxFileCreateWithRead(uint32_t bufferSize, const char* fileName);
MOXAPI void MoxFileClose(MoxFile* file);

MOXAPI uint64_t MoxFileGetPos(MoxFile* file);
MOXAPI uint64_t MoxFileSetPos(MoxFile* file, uint64_t position);
MOXAPI uint64_t MoxFileSize(MoxFile* file);
MOXAPI int MoxFileAtEnd(MoxFile* file);
MOXAPI uint32_t MoxFileBitPos(MoxFile* file);
MOXAPI int MoxFileIsInBuffer(MoxFile* file, uint64_t position);
MOXAPI void MoxFileByteAlign(MoxFile* file);
MOXAPI void MoxFileAlign(MoxFile* file, uint32_t alignment);
MOXAPI void MoxFileFlush(MoxFile* file, int commit);

MOXAPI uint32_t MoxFileGetNB(MoxFile* file, void* destination, uint32_t count);
MOXAPI uint32_t MoxFileGet(MoxFile* file, void* destination, uint32_t count);
MOXAPI uint32_t MoxFileGet8(MoxFile* file);
MOXAPI uint32_t MoxFileGet16(MoxFile* file);
MOXAPI uint32_t MoxFileGet32(MoxFile* file);
MOXAPI uint32_t MoxFileGetBits(MoxFile* file, uint32_t count);
MOXAPI uint32_t MoxFilePutNB(MoxFile* file, const void* source, uint32_t count);
MOXAPI uint32_t MoxFilePut(MoxFile* file, const void* source, uint32_t count);
MOXAPI void MoxFilePut8(MoxFile* file, uint32_t value);
MOXAPI void MoxFilePut16(MoxFile* file, uint32_t value);
MOXAPI void MoxFilePut32(MoxFile* file, uint32_t value);
MOXAPI void MoxFilePutBits(MoxFile* file, uint32_t value, uint32_t count);
MOXAPI char* MoxFileGetLine(MoxFile* file, char* destination, uint32_t size);

MOXAPI char* MoxFileGetName(MoxFile* file, char* destination);
MOXAPI uint32_t MoxFileGetTime(MoxFile* file);
MOXAPI void MoxFileSetTime(MoxFile* file, uint32_t time);
MOXAPI int MoxFileErase(const char* fileName);
MOXAPI int MoxFileRename(const char* newName, const char* existingName);

/* ---- Huffman encoder ------------------------------------------------------------------ */
/* Statistics, then the tree (HuffStartEncode), then the same symbols again (HuffEncode).
 * HuffStartEncode returns the node storage the decoder needs, or HUFF_TOO_LONG when a code
 * would exceed 30 bits. Tree building keeps its work tables per call, so encoders may build
 * trees in several threads at once (each encoder used by one thread at a time). */
#define HUFF_TOO_LONG 0xFFFFFFFFu

typedef struct HuffEncoder {
  uint32_t bytesEncoded;        /* since the tree was written: 1 per 8-bit, 2 per 16-bit symbol */
  uint32_t bitsWritten;         /* code bits since the tree was written */
  MoxFile* output;
  struct HuffEncoder* lowBytes;  /* 16-bit flavour: encoder of the leaves' low bytes */
  struct HuffEncoder* highBytes; /* 16-bit flavour: encoder of the leaves' high bytes */
  uint32_t recent[3];           /* most recent 16-bit values, most recent first */
  uint32_t escapes[3];          /* slot match counts, then the escape values; with no unused
                                   value left, 0x10000 (a second leaf of value 0) or 0x20000 plus
                                   an earlier slot's value (never used) */
  uint32_t* codes;              /* counts, then bit-reversed codes; one spare entry at the end */
  uint8_t* lengths;             /* code lengths; 255 for an escape outside the tree */
  uint8_t hasStatistics;
  uint8_t tooLong;
} HuffEncoder;

MOXAPI HuffEncoder* HuffOpen(int eightBit);
MOXAPI void HuffSetOutput(HuffEncoder* encoder, MoxFile* output);
MOXAPI int32_t HuffInitStats(HuffEncoder* encoder);
MOXAPI int32_t HuffInitLasts(HuffEncoder* encoder);
MOXAPI void HuffAddStat(HuffEncoder* encoder, uint32_t symbol);
MOXAPI uint32_t HuffStartEncode(HuffEncoder* encoder);
MOXAPI void HuffEncode(HuffEncoder* encoder, uint32_t symbol);
MOXAPI void HuffClose(HuffEncoder* encoder);

/* ---- Messages of the media operations ------------------------------------------------- */
/* kind: 0 progress, 1 first progress, 2 error, 3 declined overwrite, 4 warning */
typedef void (*MoxMessageCallback)(const char* text, int kind);

/* ---- Sound input ----------------------------------------------------------------------- */
/* A sound source handed out as PCM in the format asked for. Callers read the leading fields. */
typedef struct SoundSource {
  char fileName[128];   /* the name actually opened */
  char kindName[128];   /* "Wave", "Quarn", "List", ... */
  int32_t done;         /* nothing more can be delivered */
  uint32_t outputRate;
  uint32_t outputBits;
  uint32_t outputChannels;
  uint32_t outputFrameBytes;
  uint32_t unused;
  uint32_t sourceRate;
  uint32_t sourceBits;
  uint32_t sourceChannels;
  uint32_t sourceFrameBytes;
  uint32_t sourceFramesRead;
  struct SoundSourceState* state; /* private */
} SoundSource;

/* start, end: >= 0 milliseconds; -n the start or end of video frame n (1-based). rawFormat: bit 0
 * stereo, bit 1 16-bit, bits 3-31 the rate; 0 for files with a header. */
MOXAPI SoundSource* SFileOpen(const char* fileName, uint32_t rate, uint32_t bits, uint32_t channels,
                              int32_t start, int32_t end, int32_t track, uint32_t rawFormat,
                              uint32_t rawOffsetLow, uint32_t rawOffsetHigh, MoxMessageCallback callback);
MOXAPI uint32_t SFileGet(SoundSource* source, void* destination, uint32_t count);
MOXAPI void SFileReset(SoundSource* source);
MOXAPI void SFileClose(SoundSource* source);
/* Reads /R /B /C /S /E /T /Y /D /K; a null output is neither parsed nor stored. */
MOXAPI void SFileCommandLine(char* commandLine, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                             int32_t* start, int32_t* end, int32_t* track, uint32_t* rawFormat,
                             uint32_t* rawOffset);

/* ---- Sound compression ------------------------------------------------------------------ */
/* Turns a sound source into the audio chunks of one Quarn track. */
typedef struct CSFile {
  SoundSource* source;
  struct TransformEncoder* transform; /* null with the Huffman delta codec or plain storage */
  uint32_t quality;
  uint32_t store;
  uint32_t silence;
  uint32_t leadInLeft;
  uint32_t leadIn;
  uint32_t lengthLeft;
  uint32_t length;
  uint32_t deltaMask;
  uint32_t errorLimit;
  uint32_t loop;
  uint32_t repeat;
  MoxFile* output;
  HuffEncoder* huff[4];
  uint32_t lastUnpacked;
  uint32_t lastChunk;
  uint32_t totalUnpacked;
  uint32_t totalWritten;
  uint32_t level;   /* the level as given: 100 and above allow the transform codec */
} CSFile;

MOXAPI CSFile* CSFileOpen(const char* fileName, int32_t level, int32_t loop, int32_t repeat,
                          uint32_t leadInMs, uint32_t lengthMs, uint32_t rate, uint32_t bits,
                          uint32_t channels, int32_t start, int32_t end, int32_t track,
                          uint32_t rawFormat, uint32_t rawOffset, MoxMessageCallback callback);
MOXAPI void CSFileSetOutput(CSFile* file, MoxFile* output);
MOXAPI void CSFilePut(CSFile* file, uint32_t bytes);
MOXAPI void CSFileClose(CSFile* file);
MOXAPI void CSFileCommandline(char* commandLine, int32_t* level, int32_t* flagP, uint32_t* rate,
                              uint32_t* bits, uint32_t* channels, int32_t* start, int32_t* end,
                              int32_t* track, uint32_t* rawFormat, uint32_t* rawOffset);

/* ---- FLIC animations ------------------------------------------------------------------ */
/* The reader decodes frames into a caller's buffer of pitch x roundedHeight bytes that keeps
 * the previous frame (the deltas build on it). */
typedef struct MoxFlic {
  int32_t frames;          /* frames to play; the closing ring frame is not counted */
  int32_t pitch;           /* width rounded up to a multiple of 4 */
  int32_t roundedHeight;   /* height rounded up to a multiple of 4 */
  int32_t duration;        /* minus hundredths of a millisecond per frame (never 0) */
  int32_t width;
  int32_t height;
  MoxFile* file;
  int32_t framesRead;      /* frames decoded since the first */
  uint32_t lastDataSize;   /* chunk bytes of the last frame */
  uint32_t firstFrameOffset;
  uint8_t palette[768];    /* red, green, blue with 8-bit components */
} MoxFlic;

/* 0: no file; 1: frame decoded; 2: frame decoded and the palette changed. */
MOXAPI MoxFlic* MoxFlicOpen(const char* fileName);
MOXAPI int MoxFlicGetNext(MoxFlic* flic, uint8_t* frame);
MOXAPI int MoxFlicGoto(MoxFlic* flic, int32_t frameNumber, uint8_t* frame);
MOXAPI uint8_t* MoxFlicGetPalette(MoxFlic* flic);
MOXAPI char* MoxFlicGetName(MoxFlic* flic, char* destination);
MOXAPI void MoxFlicClose(MoxFlic* flic);

/* The writer takes width x height frames (no padding) and a 768-byte palette or null. The rate
 * is a frame duration: positive milliseconds or minus hundredths of a millisecond. */
typedef struct MoxOFlic MoxOFlic;
MOXAPI MoxOFlic* MoxOFlicCreate(const char* fileName, int32_t width, int32_t height, int32_t rate);
MOXAPI int MoxOFlicPutNext(MoxOFlic* flic, const uint8_t* frame, const uint8_t* palette);
/* The size of the finished file; 0 when a write failed. */
MOXAPI uint64_t MoxOFlicClose(MoxOFlic* flic);

/* ---- Generic frame input -------------------------------------------------------------- */
/* Any input (a Quarn animation, a FLIC, a still picture, an RLA picture, a raw frame file, a
 * sound file, a program with an embedded animation, a list file or a numbered sequence of any
 * of these) as one stream of frames. Callers read the leading fields; the rest is private. */

/* kind codes */
#define GFILE_BMP 3
#define GFILE_GIF 4
#define GFILE_TIF 5
#define GFILE_JPEG 6
#define GFILE_TGA 7
#define GFILE_PNG 8
#define GFILE_PCX 9
#define GFILE_AVI 32
#define GFILE_QUICKTIME 33
#define GFILE_DIRECTSHOW 34
#define GFILE_FLIC 128
#define GFILE_QUARN 129
#define GFILE_RAW 130
#define GFILE_TOLVEK 131
#define GFILE_RLA 132
#define GFILE_LIST 256
#define GFILE_SOUND_ONLY 512

/* flags of GFileOpen: bits 0-2 the output colour mode (0: 32-bit pixels; 1-7: 8-bit indices,
 * palette method value - 1), then these */
#define GFILE_KEEP_ALPHA 0x100
#define GFILE_HALF_HEIGHT 0x200
#define GFILE_HALF_WIDTH 0x400
#define GFILE_FIELD_1 0x800
#define GFILE_FIELD_2 0x1000
#define GFILE_BLEND_FIELDS 0x2000
#define GFILE_TRIANGLE_KERNEL 0x4000
#define GFILE_BOX_KERNEL 0x8000

/* Messages of the frame input: kinds as MoxMessageCallback; a non-zero answer to a progress
 * text (kind 0) asks to cancel. */
typedef uint8_t (*GFileCallback)(const char* text, int kind);

typedef struct GFileInput {
  char name[128];            /* the input's name (for a list: the list's) */
  char kindName[128];        /* "Flic", "Quarn", "List", ... */
  int32_t trueColourOutput;  /* 1: frames are 32-bit pixels; 0: 8-bit indices */
  int32_t keepAlpha;
  int32_t kind;              /* GFILE_... */
  int32_t windowWidth;       /* size of the delivered frame */
  int32_t windowHeight;
  int32_t sourceWidth;       /* the input's own frame size */
  int32_t sourceHeight;
  int32_t hasSound;
  int32_t hasAlpha;
  uint32_t flags;            /* normalised GFileOpen flags */
  int32_t outputRateValue;   /* -(100000 x denominator / numerator) of the output rate */
  uint32_t outputRateNumerator, outputRateDenominator;
  uint32_t sourceRateNumerator, sourceRateDenominator;
  uint32_t nativeRateNumerator, nativeRateDenominator;
  uint32_t framesInRange;
  uint32_t sourceFramesFetched;
  uint32_t outputFrameCount;     /* frames the caller receives (at least 1) */
  uint32_t outputFramesDelivered;
  int32_t scaledWidth;           /* the size each source frame is scaled to */
  int32_t scaledHeight;
  int32_t requestedWidth;        /* the width and height arguments as passed */
  int32_t requestedHeight;
  int32_t resampling;            /* (private) the scaler's kernel: 0 cubic, 1 triangle, 2 box */
  uint32_t sourceBits;           /* bits per pixel of the source frames (32 when scaled) */
  uint32_t readerBits;           /* (private) the reader's own bits per pixel */
  uint8_t* output;               /* the delivered frame, allocated by the first GFileGet */
  uint32_t outputPitch;          /* bytes per output row */
  uint32_t firstIndex;           /* (private) first frame of the range, from 0 */
  uint64_t fileSize;             /* bytes of the input (sum of the members for a list) */
  uint32_t totalFrames;          /* frames of the input before the range */
  uint8_t outputPalette[768];    /* the palette of 8-bit output */
  int32_t atEnd;                 /* 1 once the last output frame was delivered */
  /* the window: where the scaled frame's copied part comes from and lands */
  int32_t cropSourceX, cropSourceY;   /* clipped source start */
  int32_t cropX, cropY;               /* requested offsets */
  int32_t copyWidth, copyHeight;      /* columns and rows copied */
  int32_t marginRight, marginBottom;
  int32_t marginLeft, marginTop;
  uint8_t sourcePalette[768];    /* palette of the last 8-bit source frame */
  struct GFileState* state;      /* private */
} GFileInput;

MOXAPI GFileInput* GFileOpen(const char* name, uint32_t flags, uint32_t sourceRateNumerator,
                             uint32_t sourceRateDenominator, uint32_t outputRateNumerator,
                             uint32_t outputRateDenominator, int32_t width, int32_t height, int32_t x,
                             int32_t y, int32_t windowWidth, int32_t windowHeight, uint32_t firstFrame,
                             uint32_t lastFrame, uint32_t analysisLimit, uint32_t firstPaletteIndex,
                             uint32_t paletteCount, uint32_t reservedCount, uint32_t systemColours,
                             uint32_t ditherMode, const char* paletteFile, const char* progressText,
                             GFileCallback callback);
/* The next output frame into input->output; 0 when the callback asked to cancel or the frame
 * cannot be delivered. */
MOXAPI int GFileGet(GFileInput* input, int32_t median, uint32_t soften, uint32_t levels,
                    int32_t brightness, float gamma, uint32_t threshold);
MOXAPI void GFileReset(GFileInput* input);
MOXAPI void GFileClose(GFileInput* input);
/* Builds a palette from a run of frames of `analysis` (an input opened for palette analysis)
 * into the 768 bytes of `palette`, placed so that `currentFrame` (the 8-bit frame on screen,
 * width x height in rows `pitch` bytes apart, with its window margins; may be null) changes
 * least. The frames are filtered as GFileGet's arguments say. Returns the frames the palette
 * holds for (65536 when the input reached its end), 0 when cancelled or no colour was found. */
MOXAPI uint32_t GFileBestPalette(GFileInput* analysis, uint8_t* palette, const uint8_t* currentFrame,
                                 int32_t width, int32_t height, int32_t pitch, int32_t left, int32_t top,
                                 int32_t right, int32_t bottom, int32_t median, uint32_t soften,
                                 uint32_t levels, int32_t brightness, float gamma, uint32_t threshold);
/* Reads the frame-input switches of a command line into the non-null results and removes them. */
MOXAPI void GFileCommandLine(char* commandLine, uint32_t* flags, uint32_t* sourceRateNumerator,
                             uint32_t* sourceRateDenominator, uint32_t* outputRateNumerator,
                             uint32_t* outputRateDenominator, int32_t* median, uint32_t* soften,
                             uint32_t* levels, int32_t* brightness, float* gamma, uint32_t* threshold,
                             int32_t* width, int32_t* height, int32_t* x, int32_t* y,
                             int32_t* windowWidth, int32_t* windowHeight, uint32_t* firstFrame,
                             uint32_t* lastFrame, uint32_t* analysisLimit, uint32_t* firstPaletteIndex,
                             uint32_t* paletteCount, int32_t* dollar, int32_t* d, int32_t* t,
                             char* paletteFile);
/* The AVI service starts once per process (there is none to start until AVI input exists). */
MOXAPI void MoxAVIInit(void);
/* The system generation for the picture allocation: 2 (the newer family) on every system this
 * library runs on; later calls give the first answer. */
MOXAPI int MoxVICInit(void);

/* ---- Image layer ------------------------------------------------------------------------ */
/* Pictures of 8-bit indices with a palette of 256 x red, green, blue (768 bytes), or of true
 * colour with 24 bits (blue, green, red) or 32 bits (blue, green, red, alpha) per pixel; rows lie
 * `pitch` bytes apart and must hold at least a row's pixels. */

/* Indices through `palette` into true colour of `destinationBits` (24, or 32 with alpha 255).
 * 1 on success; 0 for a null pointer, a side below 1, a pitch shorter than a row or another
 * depth (nothing written then). */
MOXAPI int convertpaltorgb(const uint8_t* source, int32_t sourcePitch, int32_t width, int32_t height,
                           const uint8_t* palette, uint8_t* destination, int32_t destinationPitch,
                           int32_t destinationBits);
/* True colour (`sourceBits` 24 or 32: bytes blue, green, red[, alpha]) reduced to at most
 * `colours` (1-256) entries by the frame input's best-palette reduction; `palette` receives the
 * 768-byte palette (unused entries black) and `destination` each pixel's nearest entry. 1 on
 * success; 0 for a null pointer, a side below 1, a pitch shorter than a row or another depth or
 * count (nothing written then). */
MOXAPI int convertrgbtopal(int32_t colours, const uint8_t* source, int32_t sourcePitch, int32_t sourceBits,
                           int32_t width, int32_t height, uint8_t* destination, int32_t destinationPitch,
                           uint8_t* palette);

/* Shows the picture (8 bits with `palette`, or 24 or 32 bits) in a window titled `title` (null:
 * "Picture") until a key, a click or the close box; true colour through a fixed palette of
 * 6 x 6 x 6 levels. 1 once shown; 0 for a bad argument or where no window can be shown (no
 * display server). */
MOXAPI int viewimage(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height, int32_t bits,
                     const uint8_t* palette, const char* title);
/* ---- QuickTime movies --------------------------------------------------------------------
 * Movies read through the system's media framework (QuickTime files, and any other movie it
 * decodes): the calls the frame and sound inputs use for ".mov" and ".qt" files. */
typedef struct QTFile {
  uint32_t nextFrame;       /* the frame QTFileGet delivers next, from 0 */
  int32_t width;
  int32_t height;
  int32_t stride;           /* bytes per row of pixels: width x 4 */
  uint32_t bitsPerPixel;    /* 32: blue, green, red, alpha (or unused) */
  uint32_t frameCount;      /* at least 1 */
  uint32_t rateNumerator;   /* frames per second as a fraction */
  uint32_t rateDenominator;
  uint32_t frameDataSize;   /* file size / frame count */
  uint64_t fileSize;
  int32_t hasSound;
  int32_t alpha;            /* the fourth byte of each pixel is alpha */
  const uint8_t* pixels;    /* the current frame, top row first; null before the first */
  struct QTFileState* state; /* private */
} QTFile;

/* Null when the file cannot be opened or has no pictures. */
MOXAPI QTFile* QTFileOpen(const char* fileName);
/* Decodes frame nextFrame into pixels and advances nextFrame: 1 when a new picture came, 0 when
 * the previous one still shows (also past the end, or when the movie failed). */
MOXAPI int QTFileGet(QTFile* movie);
/* Makes `frame` (from 0) the next frame QTFileGet delivers; 0 for a frame past the end. */
MOXAPI int QTFileGoto(QTFile* movie, uint32_t frame);
MOXAPI void QTFileClose(QTFile* movie);

typedef struct QTSFile {
  uint32_t rate;            /* samples per second */
  uint32_t bits;            /* 8 (unsigned) or 16 (signed, little-endian) */
  uint32_t channels;        /* 1 or 2, interleaved */
  uint32_t timeBase;        /* units per second of the times QTSFileGoto takes: 1000 */
  uint64_t totalBytes;      /* bytes of the whole sound */
  struct QTSFileState* state; /* private */
} QTSFile;

/* The first sound stream of the file (track is accepted and not used); errors go to the callback
 * (kind 2) when one is given. Null when the file has no sound the framework decodes. */
MOXAPI QTSFile* QTSFileOpen(const char* fileName, int32_t track, MoxMessageCallback callback);
/* Up to count bytes of PCM (cut to what remains); the part the decoder did not deliver is
 * silence. Returns the count delivered. */
MOXAPI uint32_t QTSFileGet(QTSFile* sound, void* destination, uint32_t count);
/* Continues the sound at `milliseconds` from its start; 0 when the file has no such time. */
MOXAPI int QTSFileGoto(QTSFile* sound, uint32_t milliseconds);
MOXAPI void QTSFileClose(QTSFile* sound);
/* Kept for callers that shut the movie service down: the media framework stays with the process
 * and nothing remains to release, so this does nothing. */
MOXAPI void MoxQTShutdown(void);

/* ---- Output writer --------------------------------------------------------------------- */
/* Frames (8-bit with a 768-byte palette, or 32-bit pixels blue, green, red, unused) to an FLC,
 * an AVI or a numbered sequence of still pictures, chosen by the output name's extension and the
 * colour mode. Output appears under its names only when OGFileClose completes it; a failed write
 * leaves nothing. Callers read the leading fields; the rest is private. */

/* flags of OGFileCreate */
#define OGFILE_QUIET_UNSUPPORTED 1 /* no "Unsupported ..." message; the overwrite question as a box */
#define OGFILE_NO_OVERWRITE_QUESTION 2

typedef struct OGFile {
  char namePattern[128];  /* numbered sequences: the printf pattern of the names */
  char firstName[128];    /* the first file written */
  char displayText[256];  /* the file name, or "first to latest" for sequences */
  struct OGFileState* state; /* private */
} OGFile;

/* colourMode: low 3 bits non-zero for 8-bit frames, zero for 32-bit frames. sourceStride: pixels
 * per source row (0: the width). Null after the callback has said why. ownerWindow is unused:
 * the AVI compressor is the user's setting "Mox Video Tools"/"AVICodec", "raw" (uncompressed,
 * the default) or "mjpeg" (each frame a JPEG at the "JPEGLevel" quality, 1-100, default 100). */
MOXAPI OGFile* OGFileCreate(void* ownerWindow, const char* fileName, uint32_t frameCount,
                            uint32_t rateNumerator, uint32_t rateDenominator, int32_t width,
                            int32_t height, int32_t sourceStride, MoxMessageCallback callback,
                            uint32_t flags, uint32_t colourMode);
MOXAPI void OGFilePut(OGFile* output, const void* frame, const uint8_t* palette);
/* AVI only: bytes of PCM due before the next frame (0 for other outputs). */
MOXAPI uint32_t OGFilePutSoundAmount(OGFile* output, uint32_t sampleRate, uint32_t bits,
                                     uint32_t channels);
MOXAPI uint32_t OGFilePutSound(OGFile* output, const void* sound, uint32_t count);
/* Completes the output; its size in bytes (0 when nothing could be kept). */
MOXAPI uint64_t OGFileClose(OGFile* output);

/* ---- Clock --------------------------------------------------------------------------- */
MOXAPI uint32_t MoxTimerRead(void);

/* ---- Tolvek decoder ------------------------------------------------------------------ */
/* Chooses processor-specific code paths of the Tolvek decoder. This library picks its paths
 * from what the processor offers at run time, so the flags are accepted and ignored. */
MOXAPI void TolvekControlPlatformFeatures(uint32_t flags);

#ifdef __cplusplus
}
#endif

#endif /* MOXUTIL_H */
