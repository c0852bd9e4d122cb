#pragma once

namespace quillane {

// Which model serves one request: the model server on this computer, or the remote one the user
// set up.
enum class AssistantRoute { onDevice, privateCloud };

// How strictly the model may treat the text it is given. Rewriting the user's own words asks for
// the permissive form; only the server on this computer is told.
enum class ModelGuardrails { standard, permissiveContentTransformations };

} // namespace quillane
