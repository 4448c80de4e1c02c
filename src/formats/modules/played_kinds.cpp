// The player's module types, as libopenmpt 0.6 names them in its "type" metadata, and the kind
// each one is. The types of the containers it opens (umx, xpk, pp20, mmcmp) are no kind: a
// packed module is the kind of the module inside.
#include "formats/modules/played_kinds.h"

namespace modpeek {
namespace {

// Resolves the type and long type strings that the player reports to a kind's descriptor.
// kindOfPlayerType makes two passes over two tables, kindTable() and the player-only list below;
// namedIn picks the descriptors that belong to the current pass, and namedBy compares their type
// words. The descriptors and the list are constants, so lookups share no changing state and can
// come in any order.
constexpr KindDescriptor kOpenmpt = {.kind = "openmpt-module", .format = "OpenMPT Module", .playerTypes = "mptm"};
constexpr KindDescriptor kDsmiAmf = {.kind = "dsmi-amf-module", .format = "DSMI AMF Module", .playerTypes = "amf"};
// Shares the type "amf" with kDsmiAmf. A long type such as "ASYLUM Music Format" is matched here
// in the first pass; an "amf" with another long type falls through to kDsmiAmf in the second,
// since that one names no beginning.
constexpr KindDescriptor kAsylumAmf = {
    .kind = "asylum-amf-module",
    .format = "ASYLUM AMF Module",
    .playerTypes = "amf",
    .playerLongTypeBegins = "ASYLUM"
};
constexpr KindDescriptor kAms = {.kind = "ams-module", .format = "AMS Module", .playerTypes = "ams"};
constexpr KindDescriptor kComposer670 = {
    .kind = "cdfm-composer-670-module",
    .format = "CDFM Composer 670 Module",
    .playerTypes = "c67"
};
constexpr KindDescriptor kDigiboosterPro = {
    .kind = "digibooster-pro-module",
    .format = "DigiBooster Pro Module",
    .playerTypes = "dbm"
};
constexpr KindDescriptor kDigibooster = {
    .kind = "digibooster-module",
    .format = "DigiBooster Module",
    .playerTypes = "digi"
};
constexpr KindDescriptor kDsm = {.kind = "dsm-module", .format = "DSM Module", .playerTypes = "dsm"};
constexpr KindDescriptor kDigitalSymphony = {
    .kind = "digital-symphony-module",
    .format = "Digital Symphony Module",
    .playerTypes = "dsym"
};
constexpr KindDescriptor kDigitalTracker = {
    .kind = "digital-tracker-module",
    .format = "Digital Tracker Module",
    .playerTypes = "dtm"
};
constexpr KindDescriptor kFmTracker = {
    .kind = "fm-tracker-module",
    .format = "FM Tracker Module",
    .playerTypes = "fmt"
};
constexpr KindDescriptor kImagoOrpheus = {
    .kind = "imago-orpheus-module",
    .format = "Imago Orpheus Module",
    .playerTypes = "imf"
};
constexpr KindDescriptor kIceTracker = {
    .kind = "ice-tracker-module",
    .format = "Ice Tracker Module",
    .playerTypes = "ice"
};
constexpr KindDescriptor kSoundtracker26 = {
    .kind = "soundtracker-26-module",
    .format = "Soundtracker 2.6 Module",
    .playerTypes = "st26"
};
constexpr KindDescriptor kGalaxySoundSystem = {
    .kind = "galaxy-sound-system-module",
    .format = "Galaxy Sound System Module",
    .playerTypes = "j2b"
};
// Two type words, parted by a single blank: namedBy matches either one whole.
constexpr KindDescriptor kSoundtracker = {
    .kind = "soundtracker-module",
    .format = "Soundtracker Module",
    .playerTypes = "m15 stk"
};
constexpr KindDescriptor kMultimediaSound = {
    .kind = "multimedia-sound-module",
    .format = "MultiMedia Sound Module",
    .playerTypes = "mms"
};
constexpr KindDescriptor kMadtracker2 = {
    .kind = "madtracker-2-module",
    .format = "MadTracker 2 Module",
    .playerTypes = "mt2"
};
constexpr KindDescriptor kKarlMorton = {
    .kind = "karl-morton-module",
    .format = "Karl Morton Music Format Module",
    .playerTypes = "mus"
};
constexpr KindDescriptor kEpicPsm = {
    .kind = "epic-megagames-psm-module",
    .format = "Epic MegaGames PSM Module",
    .playerTypes = "psm"
};
constexpr KindDescriptor kProtracker36 = {
    .kind = "protracker-36-module",
    .format = "ProTracker 3.6 Module",
    .playerTypes = "pt36"
};
constexpr KindDescriptor kPolytracker = {
    .kind = "polytracker-module",
    .format = "PolyTracker Module",
    .playerTypes = "ptm"
};
constexpr KindDescriptor kSoundfx = {.kind = "soundfx-module", .format = "SoundFX Module", .playerTypes = "sfx sfx2"};
constexpr KindDescriptor kStmik = {.kind = "stmik-module", .format = "STMIK Module", .playerTypes = "stx"};
constexpr KindDescriptor kSoundtrackerPro2 = {
    .kind = "soundtracker-pro-2-module",
    .format = "Soundtracker Pro II Module",
    .playerTypes = "stp"
};
constexpr KindDescriptor kSymphonie = {
    .kind = "symphonie-module",
    .format = "Symphonie Module",
    .playerTypes = "symmod"
};
constexpr KindDescriptor kModsGrave = {
    .kind = "mods-grave-module",
    .format = "Mod's Grave Module",
    .playerTypes = "wow"
};
constexpr KindDescriptor kGeneralDigitalMusic = {
    .kind = "general-digital-music-module",
    .format = "General Digital Music Module",
    .playerTypes = "gdm"
};
constexpr KindDescriptor kMo3 = {.kind = "mo3-module", .format = "MO3 Module", .playerTypes = "mo3"};

// A descriptor above is found only through its pointer here, so a new one must be added to this
// list as well. Order matters only where two entries of the same pass fit the same strings: the
// earlier one wins.
constexpr const KindDescriptor* kPlayerOnly[] = {
    &kOpenmpt, &kDsmiAmf, &kAsylumAmf, &kAms, &kComposer670, &kDigiboosterPro, &kDigibooster, &kDsm,
    &kDigitalSymphony, &kDigitalTracker, &kFmTracker, &kImagoOrpheus, &kIceTracker, &kSoundtracker26,
    &kGalaxySoundSystem, &kSoundtracker, &kMultimediaSound, &kMadtracker2, &kKarlMorton, &kEpicPsm,
    &kProtracker36, &kPolytracker, &kSoundfx, &kStmik, &kSoundtrackerPro2, &kSymphonie, &kModsGrave,
    &kGeneralDigitalMusic, &kMo3,
};

// Whether the kind is one the player names `type`, with a long type that fits.
bool namedBy(const KindDescriptor& kind, std::string_view type, std::string_view typeLong) {
    // An empty beginning fits every long type, so this turns away only kinds that name one.
    if (!typeLong.starts_with(kind.playerLongTypeBegins)) return false;
    // Takes one word a turn: "m15 stk" gives "m15", then "stk", then nothing is left. Whole words
    // are compared, case included, so "sfx2" does not match at the word "sfx". A kind with no
    // player types matches nothing.
    for (std::string_view rest = kind.playerTypes; !rest.empty();) {
        const std::size_t blank = rest.find(' ');
        if (rest.substr(0, blank) == type) return true;
        // The last word has no blank after it. Without the npos case, blank + 1 would wrap to 0
        // and the loop would go over the same word forever.
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    return false;
}

// The first kind of one table that fits, looking only at those that name a long type's beginning
// when `byLongType` is true, and only at the others when it is false.
const KindDescriptor* namedIn(std::span<const KindDescriptor* const> kinds, std::string_view type,
                              std::string_view typeLong, bool byLongType) {
    for (const KindDescriptor* kind : kinds) {
        if (kind->playerLongTypeBegins.empty() != byLongType && namedBy(*kind, type, typeLong)) return kind;
    }
    return nullptr;
}

}  // namespace

// Where two kinds share a type, the one whose long type fits the beginning it names comes
// before the one that names none.
const KindDescriptor* kindOfPlayerType(std::string_view type, std::string_view typeLong) {
    // The pass is the outer loop, so a long-type match in the second table still comes before a
    // plain type match in the first.
    for (const bool byLongType : {true, false}) {
        // Within a pass, a kind from kindTable() wins over a player-only kind of the same type.
        for (const std::span<const KindDescriptor* const> kinds : {kindTable(), playerOnlyKinds()}) {
            if (const KindDescriptor* kind = namedIn(kinds, type, typeLong, byLongType)) return kind;
        }
    }
    return nullptr;
}

// A view of the constant array, valid for the whole run of the program.
std::span<const KindDescriptor* const> playerOnlyKinds() { return kPlayerOnly; }

}  // namespace modpeek
