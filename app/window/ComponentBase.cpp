#include "app/ComponentBase.h"

namespace trawlbox {

bool ComponentBase::OnWindowMessage(AppWindow& /*window*/, const WindowMessage& /*message*/) {
  return false;
}

}  // namespace trawlbox
