// Placeholder translation unit so the library always has a source; the drawing
// primitives follow.
namespace fiscora::render {}
