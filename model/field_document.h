// docs/fields.md, written from the field table: every field's key, where it
// exists, its type, unit, range and registers. The tool pravik-fields-doc
// prints it; a test keeps the committed page in step with the table.
#pragma once

#include <string>

namespace pravik {

std::string FieldsDocument();

}  // namespace pravik
