// pravikctl kinds: the device kinds Pravik knows, with what each is, for
// choosing --kind and reading an inventory's kind column.
#pragma once

namespace pravik::cli {

// Prints the kinds, 0 to 21, as a table or a JSON document; exit status 0.
int ListKinds(bool json);

}  // namespace pravik::cli
