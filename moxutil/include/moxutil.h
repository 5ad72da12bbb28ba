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

/* ---- Memory and messages ------------------------------------------------------------- */
MOXAPI void* utilmalloc(uint32_t size);
MOXAPI void utilfree(void* block);
MOXAPI intptr_t CopyData(void* window, intptr_t sender, uint32_t dataWord, uint32_t length,
                         const void* data);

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
  uint32_t escapes[3];          /* slot match counts, then the escape values */
  uint32_t* codes;              /* counts, then bit-reversed codes */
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

/* ---- Clock --------------------------------------------------------------------------- */
MOXAPI uint32_t MoxTimerRead(void);

#ifdef __cplusplus
}
#endif

#endif /* MOXUTIL_H */
