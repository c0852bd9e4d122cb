#pragma once

#include "app/storage/SaveError.h"
#include "platform/core/Result.h"

#include <QUrl>

namespace quillane {

// The outcome of one save: the location of the saved note's primary file (the PDF of a note saved
// as both), or why nothing was saved.
using SaveResult = Result<QUrl, SaveError>;

} // namespace quillane
