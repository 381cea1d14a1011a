/*
 * Finds a sample type's entry in the rawSampleKinds table by a linear search, and joins the
 * table's names into one phrase for messages.
 */
#include "raw_layout.h"

const RawSampleKind &rawSampleKind(RawSampleType type) {
    for (const RawSampleKind &kind : rawSampleKinds) {
        if (kind.type == type) {
            return kind;
        }
    }
    return rawSampleKinds[0]; // not reached: the table holds every type
}

std::string rawSampleTypeNames() {
    std::string names;
    const std::size_t count = std::size(rawSampleKinds);
    for (std::size_t i = 0; i < count; ++i) {
        // The first name takes no separator, the last takes " or " and the others ", ": with two
        // kinds, i = 1 equals count - 1, giving "uint8 or uint16".
        names += (i == 0           ? ""
                  : i + 1 == count ? " or "
                                   : ", ") +
                 std::string(rawSampleKinds[i].name);
    }
    return names;
}
