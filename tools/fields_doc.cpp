// Prints docs/fields.md, the page of the configuration's fields, from the
// field table.
#include "model/field_document.h"

#include <cstdio>

int main()
{
    const std::string page = pravik::FieldsDocument();
    return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() && std::fflush(stdout) == 0 ? 0
                                                                                                       : 1;
}
