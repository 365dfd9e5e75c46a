// SDL's video subsystem, started on a driver that draws on a display, and
// the test for a renderer that the CPU draws.
#pragma once

struct SDL_Renderer;

namespace treize {

// Starts SDL's video on the driver SDL_VIDEODRIVER names, or else on the first
// that reaches a display; throws WindowError naming why none did. Stops it again.
struct SdlVideo {
    SdlVideo();
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

// True when the renderer is OpenGL drawn by the CPU.
bool renders_in_software(SDL_Renderer* renderer);

}  // namespace treize
