/*
 * Defines the interface's virtual destructor out of line, giving compilers that place a vtable by
 * such a function one home for it.
 */
#include "foundation/context/ui/deskcontext.h"

DeskContext::~DeskContext() = default;
