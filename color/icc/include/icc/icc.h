// The ICC profile model of the colour management module.
//
// Public headers, all under color/icc/include/icc/ (include as "icc/..."):
//   icc_base.h     identities, allocators, owned strings, numeric encodings,
//                  PCS conversions, matrices, sample grids, profile byte source
//   icc_vector.h   8-bit and 16-bit value vectors
//   icc_tags.h     tag base, curves, descriptions, text, XYZ, sf32/'chad', 'pseq'
//   icc_lut.h      one-dimensional tables, CLUT and kernels, LUT tags, ICC_supLut
//   icc_profile.h  header, tag directory, classification, profile classes,
//                  tag lists, ICC_Profile
//
// Conventions: operations that change state return 0 for success and 1 for
// failure; readers return the bytes they took (0 = failure); pointer results
// are null on failure. Readers take a memory pointer and a descriptor (0 or -1
// means memory) and are bounded by the bytes they are given. Samples are four
// floats each and are converted in place. Nothing throws.
#pragma once

#include "icc/icc_base.h"
#include "icc/icc_lut.h"
#include "icc/icc_profile.h"
#include "icc/icc_tags.h"
#include "icc/icc_vector.h"
