// Image and film export: the size rules of the export dialogs, the AVI film writer and the quick TGA of the
// frame buffer.
//
// Film files are RIFF AVI files written here: one video stream, every frame a key frame, Motion-JPEG frames
// (libjpeg) or uncompressed 24-bit frames. Films longer than an AVI 1.0 file can hold continue in OpenDML
// ("AVIX") extensions with their indexes, so a film has no size limit below the disc's. The file is written
// under a temporary name beside the target and takes the target's name only when it is complete: a film that
// fails leaves no partial file, and an existing file of that name is replaced only by a finished film.
//
// Errors are returned by name with the UI text the window shows for them; nothing here shows or asks
// anything. Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/base/uistrings.h"
#include "raster/framebuffer.h"

// ---- Export sizes -------------------------------------------------------------------------------------------------

// A limit of a value typed in an export dialog: above `maximum` it becomes the maximum, below `minimum` the
// minimum, and when `multiple` is above 1 it is rounded down to a multiple of it; each correction is
// announced by its UI text.
struct Tsizerule {
  int maximum;
  Tuitext maximummessage;
  int minimum;
  Tuitext minimummessage;
  int multiple = 1;
  Tuitext multiplemessage = {};
};
// One correction: the UI text that announces it and the value it leads to.
struct Tsizecorrection {
  Tuitext message;
  int value;
};
// The corrections of a value, in the order they are asked (empty when the value stands).
std::vector<Tsizecorrection> sizecorrections(int value, const Tsizerule& rule);
// The value after all its corrections.
int correctedsize(int value, const Tsizerule& rule);

// The rules of the picture dialog (16..8192 pixels) and of the film dialog (32..4096 pixels in multiples of
// 4; 1..200 frames per second).
extern const Tsizerule imagewidthrule, imageheightrule;
extern const Tsizerule filmwidthrule, filmheightrule, filmraterule;
// The frame rate of the film dialog's spin arrows: one up (code 0) or down (code 1) from the value, kept in
// 1..200; other codes leave it.
int spinframerate(int value, int code);

// ---- Film writer ----------------------------------------------------------------------------------------------------

// How frames are stored.
enum class Tavicodec : std::uint8_t { mjpeg = 0, dib = 1 };
struct Tavicompression {
  Tavicodec codec = Tavicodec::mjpeg;
  int quality = 90;  // JPEG quality 1..100 (Motion-JPEG)
};
// The 44 bytes of the "AVIopts" preference for a compression choice: stream type "vids", the handler
// ("MJPG" or "DIB "), one key frame in every frame, the quality x 100, zeros elsewhere. And back: the
// choice the bytes describe (Motion-JPEG at quality 90 for bytes that name neither handler).
std::vector<std::uint8_t> encodeaviopts(const Tavicompression& compression);
Tavicompression decodeaviopts(const std::uint8_t* bytes, std::size_t size);

struct Tavistate;
// The writer's record: prepared empty by the caller and passed to createavi, writeaviframe and closeavi.
struct Taviwriter {
  int frames = 0;                        // frames written (the next frame's number)
  std::unique_ptr<Tavistate> state;      // the open file; null when none
  Taviwriter();
  ~Taviwriter();  // an unclosed writer removes its unfinished file
  Taviwriter(const Taviwriter&) = delete;
  Taviwriter& operator=(const Taviwriter&) = delete;
};

// The largest film side and frame rate the writer takes.
inline constexpr int maxfilmside = 4096;
inline constexpr int maxfilmrate = 200;
// A RIFF part of a film ends before it reaches this many bytes (the next frame opens an extension).
inline constexpr std::int64_t avisegmentbytes = std::int64_t{1} << 30;

// How a film operation ended: none when it succeeded, told when the name was refused and the user has been
// told why (replacefile), otherwise the failure that avifailuretext tells.
enum class Tavifailure : std::uint8_t {
  none,
  badformat,     // the size or rate is out of range ("Impossibile creare il file")
  outofmemory,   // "Memoria insufficiente"
  cannotopen,    // the file cannot be created ("Impossibile aprire il file")
  cannotwrite,   // "Impossibile scrivere i dati nello stream"
  cannotfinish,  // the finished film cannot take its name ("Impossibile creare il file AVI")
  told,
};
// The UI text of a failure (the empty text for none and told).
Tuitext avifailuretext(Tavifailure failure);

// Opens a film at `path` of frames of frame.biWidth x |frame.biHeight| pixels at `fps` frames per second.
// none when the file and the stream are ready; otherwise badformat, outofmemory, cannotopen or told. Nothing is
// left on disc after a failure.
Tavifailure createavi(Taviwriter& writer, const std::string& path, const Tbitmapinfoheader& frame, int fps,
              const Tavicompression& compression);
// Appends one frame of 32-bit pixels (blue, green, red, fourth byte) in the layout of `frame`: rows stored
// bottom-up when biHeight is positive (a DIB), top-down when negative; row stride 4 x width. none, or
// cannotwrite when it cannot be written, after which the writer takes no more frames and closeavi removes the
// file. frames counts only frames written.
Tavifailure writeaviframe(Taviwriter& writer, const std::uint8_t* bits, const Tbitmapinfoheader& frame);
// Finishes the film (indexes, header counts) and gives it the target's name; a writer that failed, or that
// holds no frame, removes its file instead. none, or cannotwrite, cannotfinish or told. Harmless on a writer
// that was never opened or is already closed.
Tavifailure closeavi(Taviwriter& writer);
// Readies the painted frame buffer as a film frame: its two rightmost columns and two bottom rows black (the
// spare edge of the chart), then its rows in reverse order (a film frame is stored bottom-up). `row` is
// scratch of 4 x width bytes.
void prepareaviframe(std::vector<std::uint8_t>& row);
// The Motion-JPEG frame of the frame buffer rows (top-down), as the writer stores it (tests, benchmarks).
int encodemjpegframe(const std::uint8_t* bits, int width, int height, bool bottomup, int quality,
                     std::vector<std::uint8_t>& out);

// ---- Quick TGA -----------------------------------------------------------------------------------------------------

// Writes the top-left width x height pixels of the frame buffer (what the window shows of it; limited to the
// clip area) as an uncompressed 24-bit TGA with its first row at the top. 0, or a failure code of saveimage
// when it cannot be written (no partial file is left, and an existing file of that name stays as it was).
int writerendertga(const std::string& path, int width, int height);
