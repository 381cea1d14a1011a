// How the samples of a raw file lie, as the user states it: no file says so itself.
#pragma once

#include <gdal.h>
#include <string>

enum class RawSampleType { uint8, uint16, int16, float32 };

struct RawSampleKind {
    RawSampleType type;
    const char *name; // as the command line spells it
    int bytes;
    GDALDataType gdalType;
};

// Every raw sample type taken, in the order the help lists them.
constexpr RawSampleKind rawSampleKinds[] = {
    {RawSampleType::uint8, "uint8", 1, GDT_Byte},
    {RawSampleType::uint16, "uint16", 2, GDT_UInt16},
    {RawSampleType::int16, "int16", 2, GDT_Int16},
    {RawSampleType::float32, "float32", 4, GDT_Float32},
};

const RawSampleKind &rawSampleKind(RawSampleType type);
// The names of every kind, joined for a sentence: "uint8, uint16, int16 or float32".
std::string rawSampleTypeNames();

struct RawLayout {
    int width = 0; // 0: not raw, GDAL recognises the file
    int height = 0;
    bool bigEndian = false;
    RawSampleType type = RawSampleType::uint16;
};
