// Windows only: the message boxes that the module handed to the test
// program's seam (message_box_seam.cpp), in order.
#pragma once

#include <cstdint>
#include <vector>

#include "nxhost.h"

namespace nxtest {

struct ShownMessageBox {
    nxhost::Text text;
    nxhost::Text caption;
    uint32_t style;
    void* owner;
};

std::vector<ShownMessageBox>& ShownMessageBoxes();

}  // namespace nxtest
