#pragma once

#include "app/ComponentBase.h"

namespace trawlbox {

// The view's script tools. This program offers none of them: the component keeps its place
// in the window's component order and takes no message.
class ScriptComponent : public ComponentBase {};

}  // namespace trawlbox
