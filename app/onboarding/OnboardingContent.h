#pragma once

namespace quillane {

// Which body a page of the welcome guide shows. The declaration order is not the page order: the
// guide runs welcome, industrySelection, setupDetails, mattersFolder, finder, ready.
enum class OnboardingContent { welcome, industrySelection, finder, setupDetails, mattersFolder, ready };

} // namespace quillane
