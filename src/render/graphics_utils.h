#pragma once

// Drawing primitives shared by the receipt and report renderers.
//
// A document is a vertical sequence of rows; a row is one or more text cells side
// by side. DrawFieldRow measures a row, draws it at the current vertical position
// and returns its rectangle; the renderer advances its cursor by the row height.
// All drawing happens on a work bitmap which is cropped into the caller's bitmap
// at the end.
//
// The pieces: cell_layout.h (cells, rows and the document face),
// document_canvas.h (the canvas, the work bitmap and the size limit) and
// document_formats.h (numbers, dates and captions as documents print them).
// Renderers include this header for all three.

#include "render/cell_layout.h"
#include "render/document_canvas.h"
#include "render/document_formats.h"
