#pragma once

// The language pack the program carries: "RU" and "KZ".

#include "lang/lang_pack.h"

namespace fiscora {

// The pack as stored with the main window: "RU" with 132 texts each mapped to
// itself, "KZ" with those texts and "Соединение установлено" in their Kazakh
// forms, and a source list of the RU texts followed by the KZ texts.
TLangPack StoredLangPack();

// The pack the program starts with: the stored pack, its "KZ" language followed
// by the Kazakh forms of the program's other texts (also added to the source
// list, so that the export offers them to translators).
TLangPack BuiltInLangPack();

}  // namespace fiscora
