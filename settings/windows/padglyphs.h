// The pictures of the quick location pad and of the key step dialog (registered once, on first use).
#pragma once

// The pictures of the pad's buttons, each button's four in the order its picture button takes them (normal,
// pressed, night, night pressed): the direction pad, the height slider, back to the site, the flight.
enum : int {
  padpicture = 6004, padpicturepressed, padpicturenight, padpicturenightpressed,
  heightpicture = 6008, heightpicturepressed, heightpicturenight, heightpicturenightpressed,
  homepicture = 6012, homepicturepressed, homepicturenight, homepicturenightpressed,
  flightpicture = 6016, flightpicturepressed, flightpicturenight, flightpicturenightpressed,
};

// The key caps of the key step dialog, by day and at night (the pictures of its buttons 1019-1026).
enum : int {
  keyuppicture = 2019, keydownpicture, keyleftpicture, keyrightpicture, keytpicture, keyspicture, keyopicture,
  keyzpicture,
  keyupnightpicture = 2519, keydownnightpicture, keyleftnightpicture, keyrightnightpicture, keytnightpicture,
  keysnightpicture, keyonightpicture, keyznightpicture,
};

void registerpadglyphs();
