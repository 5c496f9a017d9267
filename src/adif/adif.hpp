#pragma once
// What the ADIF module offers: the streaming reader and its map form (reader.hpp), the
// conversion of records to contacts (convert.hpp) and the writer (writer.hpp).

#include "adif/convert.hpp"
#include "adif/reader.hpp"
#include "adif/writer.hpp"
