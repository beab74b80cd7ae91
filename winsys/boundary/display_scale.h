// What every display does with a scale: reading WINSYS_SCALE, and turning
// rectangles between logical and device pixels, so that all displays give the
// same answers. Device sizes are rounded down and logical ones up, so that a
// logical rectangle taken to the device and back is the one it was.
#pragma once

#include <optional>
#include <string_view>

#include "winsys/boundary/display.h"

namespace winsys {

// Scales a display accepts: a logical pixel is never smaller than a device
// one, and a scale past the largest is a typing mistake.
constexpr double min_scale = 1.0;
constexpr double max_scale = 8.0;

// A scale as written ("1", "1.5", "2"): a number in range, else nothing.
std::optional<double> parse_scale(std::string_view);
// WINSYS_SCALE, when set to a good value. A bad one is ignored, with one
// line on stderr the first time it is read.
std::optional<double> scale_from_environment();
// A desktop's own scale brought into range (a desktop may say 72 dpi).
double clamp_scale(double);

// Rectangles: position and size each scaled, device rounded down, logical up.
IRect rect_to_device(IRect logical, double scale);
IRect rect_to_logical(IRect device, double scale);
// A part of a surface to repaint or put back, taken outwards: nothing of it is left out.
IRect dirty_to_device(IRect logical, double scale);
IRect dirty_to_logical(IRect device, double scale);
// The screen: the logical pixels wholly on it.
IRect area_to_logical(IRect device, double scale);
// The logical pixel that holds a device pixel's centre.
int point_to_logical(int device, double scale);

} // namespace winsys
