// The script package (".vscr", also ".scr"): the action lines and every file a line names, in one file.
//
// Layout, no header, version or checksum:
//
//   line section   every line of the script in list order: its bytes and one NUL; then one more NUL
//   file section   for each line, in list order, that names a file (annotations/script.h: scriptlinefile):
//                  the bare file name and a NUL, the file's length as a uint32 little-endian, its bytes
//   terminator     a uint32 zero (four zero bytes)
//
// A file named by several lines is stored once for each line. An empty script is the five bytes 00 00 00 00 00.
//
// Reading first checks the whole package: it must be whole, as the writer makes it (the line section with its
// empty line, a member for each line that names a file, under the name the line gives and in the lines' order,
// the terminator as its last bytes), its script must begin with a slide (a NEWDIA line), every member name must
// be a bare file name (safescriptfilename: no separator, no ".."), every length must lie within the bytes that
// follow, and its size, its lines and their bytes are bounded. Only a package that passes replaces the script in
// memory: the files the old script owns are deleted (newscript), the members are copied from the package into the
// working folder and the lines become the script. A package that cannot be read or is refused leaves the script
// and the folder as they were. The reader keeps the lines in memory, not the members. Writing builds the
// package in memory and replaces the file atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

// Bounds of a package: its size, a line's length, the number of lines and the bytes of all lines (a script of
// ten thousand lines of callouts takes about 3 MB).
inline constexpr std::size_t scriptpackagemaxbytes = std::size_t{1} << 30;
inline constexpr std::size_t scriptlinemaxbytes = 65536;
inline constexpr std::size_t scriptmaxlines = 1000000;
inline constexpr std::size_t scriptlinesmaxbytes = std::size_t{64} << 20;

// Failure codes of the package functions.
inline constexpr int scriptpackage_cannotopen = -1;   // the file cannot be read or written
inline constexpr int scriptpackage_damaged = -2;      // a line, name or length the format cannot hold
inline constexpr int scriptpackage_unsafename = -3;   // a member name that is not a bare file name
inline constexpr int scriptpackage_missingfile = -4;  // writing: a file a line names is not in the folder
inline constexpr int scriptpackage_cannotwrite = -5;  // reading: a member cannot be written into the folder
inline constexpr int scriptpackage_toolarge = -6;     // reading: above one of the bounds
inline constexpr int scriptpackage_refused = -7;      // writing: the name was refused and the user told why

struct Tscriptmember {
  std::string name;                 // bare file name (Windows-1252)
  std::vector<std::uint8_t> bytes;
};
struct Tscriptpackage {
  std::vector<std::string> lines;   // Windows-1252
  std::vector<Tscriptmember> members;
};

// Decodes and checks a package's bytes. A package that is not whole (empty, cut short anywhere, a member missing
// or named otherwise than its line says, bytes after the terminator), whose script does not begin with a slide,
// or with a line above scriptlinemaxbytes is damaged; one above scriptpackagemaxbytes, scriptmaxlines lines or
// scriptlinesmaxbytes of lines is too large; an unsafe name is refused.
Tstatus decodescriptpackage(const std::uint8_t* bytes, std::size_t size, Tscriptpackage& out);
// The bytes of a package.
std::vector<std::uint8_t> encodescriptpackage(const Tscriptpackage& package);

// Writes the script in memory with the files its lines name (from the working folder; a read-only file loses
// that attribute) to `path` (UTF-8). On success the path is remembered and the script is no longer untitled;
// the modified flag is the caller's. On failure an existing file at `path` is left as it was.
Tstatus writescriptpackage(const std::string& path);
// Replaces the script in memory by the package at `path` (UTF-8), positioned before its first slide. On
// success the path is remembered and the script is no longer untitled; the modified flag is the caller's.
Tstatus readscriptpackage(const std::string& path);
