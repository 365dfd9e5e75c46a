// Sizes and rectangles of pictures: the screen, a window, a GIF image.
#pragma once

namespace treize {

struct Size {
    int width;
    int height;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

}  // namespace treize
