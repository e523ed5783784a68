// Reading of template declarations in either form into a template table.
#pragma once

#include "binary_source.h"
#include "templates.h"
#include "text_source.h"

namespace vx::xfile {

// At the keyword 'template' (text) or the TEMPLATE token (binary).
bool AtTemplateDecl(TextSource& source);
bool AtTemplateDecl(BinarySource& source);

// Reads one declaration, starting at its keyword, and adds it to the table.
bool ParseTemplateDecl(TextSource& source, TemplateTable& table);
bool ParseTemplateDecl(BinarySource& source, TemplateTable& table);

}  // namespace vx::xfile
