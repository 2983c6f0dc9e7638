// The errors of the cipher suite. Their messages are the system's texts
// exactly.
#pragma once

#include "core/base/Exception.h"

namespace qv {

/// A hash used before Init ("Hash not initialized").
class EDCP_hash : public Exception {
    using Exception::Exception;
};

/// A cipher refused a key ("Invalid key size") or could not derive one from a
/// text ("Unable to allocate sufficient memory for hash digest").
class EDCP_cipher : public Exception {
    using Exception::Exception;
};

/// A block cipher used before Init ("Cipher not initialized").
class EDCP_blockcipher : public EDCP_cipher {
    using EDCP_cipher::EDCP_cipher;
};

} // namespace qv
