#pragma once

// The maker's web site, shown and opened by the About box.
inline constexpr const char *makerWebAddress = "https://www.quillox.example/";

// The short text "Connect to Internet" downloads from the maker's site to show that the
// connection works.
inline constexpr const char *connectTestAddress = "https://www.quillox.example/online.txt";

// The product's download page, named in the tagline of every notification.
inline constexpr const char *downloadPageAddress = "https://www.quillox.example/quillox/";
