#include "app/window/ComponentBase.h"

namespace trawlbox {

bool ComponentBase::OnWindowMessage(WindowServices& /*window*/, const WindowMessage& /*message*/) {
  return false;
}

}  // namespace trawlbox
