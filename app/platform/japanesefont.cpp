#include "japanesefont.h"

#if TINTALO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <memory>
#endif

QString japaneseSansSerifFamily()
{
#if TINTALO_HAVE_FONTCONFIG
    struct PatternDeleter
    {
        void operator()(FcPattern *pattern) const { FcPatternDestroy(pattern); }
    };
    using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

    // The same steps as Qt's own match for a family name, with the language fixed to Japanese
    // instead of taken from the locale: the configuration's substitutions (the user's
    // preferences among them), the defaults, then the best font.
    const Pattern request(FcNameParse(reinterpret_cast<const FcChar8 *>("sans-serif:lang=ja")));
    if (!request)
        return {};
    FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
    FcDefaultSubstitute(request.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(nullptr, request.get(), &result));
    if (!match)
        return {};

    // With no Japanese font installed the match is merely the best Latin one.
    FcLangSet *languages = nullptr;
    FcChar8 *family = nullptr;
    if (FcPatternGetLangSet(match.get(), FC_LANG, 0, &languages) != FcResultMatch ||
        FcLangSetHasLang(languages, reinterpret_cast<const FcChar8 *>("ja")) != FcLangEqual ||
        FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch) {
        return {};
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(family));
#else
    return {};
#endif
}
