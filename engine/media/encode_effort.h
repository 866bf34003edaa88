#pragma once
// How hard the image encoders search. kFast takes each choice straight
// from the picture (what halvo-pack does unless asked otherwise); kMax adds
// every search that buys a smaller file or a closer picture, at many times
// the time.
enum class EncodeEffort { kFast, kMax };
