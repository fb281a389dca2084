#pragma once

// The maker's web site, shown and opened by the About box.
inline constexpr const char *makerWebAddress = "https://www.quillox.example/";
