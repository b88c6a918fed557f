#include "app/translate.h"

namespace fiscora {

std::string TranslateText(std::string_view text) {
  return std::string(text);
}

}  // namespace fiscora
