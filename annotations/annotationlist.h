// The annotations as one list: text labels, field-of-view frames and object tracks, each entry with its item
// code and its descriptive text, for the annotation chooser; clearing them all and deleting one by its code.
//
// Item codes: the kind in the top four bits, the index in its own list in the low 28 bits: 0x10000000 | i a
// text label, 0x20000000 | i a frame, 0x40000000 | i a track. The kinds mask of a chooser is made of the same
// bits (0xF0000000 every kind, 0x20000000 frames only).
//
// No Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t annotationkind_label = 0x10000000u;
inline constexpr std::uint32_t annotationkind_field = 0x20000000u;
inline constexpr std::uint32_t annotationkind_track = 0x40000000u;
inline constexpr std::uint32_t annotationkinds_all = 0xF0000000u;
inline constexpr std::uint32_t annotationindexmask = 0x0FFFFFFFu;
// The chooser's "nothing selected".
inline constexpr std::uint32_t annotationnone = 0xFFFFFFFFu;

struct Tannotationentry {
  std::uint32_t code = 0;
  std::string text;  // Windows-1252
};

// The entries of the kinds in `mask`: labels first, then frames, then tracks, each in list order.
std::vector<Tannotationentry> annotationentries(std::uint32_t mask);

// Whether any frame, text label or track exists.
bool hasannotations();
// Whether a frame or a text label is being placed.
bool annotationplacing();

// Deletes every frame, track and text label, in this order.
void clearannotations();
// Deletes the annotation of a code; 0, a code of no kind or an index outside its list does nothing. True when
// one was deleted.
bool deleteannotation(std::uint32_t code);
// Makes the frame of a frame code the frame being placed; false (nothing placed) for any other code or an
// index outside the list.
bool takeupfield(std::uint32_t code);
