// CRT-style descriptor I/O over mapped Windows paths, for the colour module.
// Descriptors are small positive integers and never 0: the ICC model treats
// 0 as "no file". Failures return -1 and set errno-free last error.
#pragma once

#include "platform/types.h"

#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000

#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080

#ifndef SEEK_SET
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#endif

// Opens allowing others to read and write (as _sopen with _SH_DENYNO).
PLATAPI int _open(const char* path, int oflag, int pmode);
PLATAPI int _wopen(const WCHAR* path, int oflag, int pmode);
PLATAPI int _read(int fd, void* buffer, unsigned int count);
PLATAPI int _write(int fd, const void* buffer, unsigned int count);
PLATAPI long _lseek(int fd, long offset, int origin);
PLATAPI int _close(int fd);
// Test hook: how many descriptors are open.
PLATAPI int PlatCrtOpenCount(void);
