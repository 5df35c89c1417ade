// The pictures of the quick location pad and of the key step dialog (registered once, on first use).
#pragma once

void registerpadglyphs();
