// The installation of the chart's layers into the start-up loader (chart/startup/loader.h) and the hooks of the
// libraries below. (The frame's stages are the constant table of chart/frame/stages.h.)
#pragma once

// The solar-system layers and the sky's light (chart/layers/solarsystem.h): the palettes and the surface
// features into the loader and the palette rebuild into the sky model's hooks (loader and sky-model hooks
// already installed are kept).
void installsolarsystemlayers();
// The deep-sky layer: the sky-object drawer's deep-sky hook, the loader's and the store's hooks of the
// background images, the legends.
void installdeepskylayers();
// The solid bodies and the sky surfaces (chart/layers/solidbodies.h, chart/layers/skysurfaces.h): the two loader
// hooks, the renderer's release and the body renderer's print output.
void installbodylayers();
