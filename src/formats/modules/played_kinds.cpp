// The player's module types, as libopenmpt 0.6 names them in its "type" metadata, and the kind
// each one is. The types of the containers it opens (umx, xpk, pp20, mmcmp) are no kind: a
// packed module is the kind of the module inside.
#include "formats/modules/played_kinds.h"

namespace modpeek {
namespace kinds {

// These are defined beside their own readers, and the table below needs no more than their
// addresses, which are constant even where the contents are not visible. Each name and namespace
// must match its definition, or the link fails. The definitions say extern as well, since a const
// object at namespace scope is otherwise private to its source file.
extern const KindDescriptor impulseTrackerModule;
extern const KindDescriptor fastTrackerModule;
extern const KindDescriptor screamTracker3Module;
extern const KindDescriptor screamTracker2Module;
// Two types lead here, "mod" and "nst", so the type the player gave cannot be recovered from the
// kind.
extern const KindDescriptor protrackerModule;
extern const KindDescriptor multitrackerModule;
extern const KindDescriptor composer669Module;
// Shares the type "669" with the plain kind and is chosen only by its long type.
extern const KindDescriptor composer669ExtendedModule;
extern const KindDescriptor farandoleModule;
extern const KindDescriptor digitrakkerModule;
extern const KindDescriptor delusionDigitalMusicFile;
extern const KindDescriptor disorderTrackerModule;
extern const KindDescriptor ultraTrackerModule;
extern const KindDescriptor oktalyzerModule;
extern const KindDescriptor medModule;

}  // namespace kinds

namespace {

// From here on each descriptor sets just its identifier and format text, and the other members
// keep their defaults. Kinds are compared by address in this file, so there must be one object for
// each: a second one with the same text would count as a different kind.
constexpr KindDescriptor kOpenmpt = {"openmpt-module", "OpenMPT Module"};
// The fallback for "amf": any long type that does not begin with "ASYLUM" ends here, even one that
// names neither format.
constexpr KindDescriptor kDsmiAmf = {"dsmi-amf-module", "DSMI AMF Module"};
constexpr KindDescriptor kAsylumAmf = {"asylum-amf-module", "ASYLUM AMF Module"};
constexpr KindDescriptor kAms = {"ams-module", "AMS Module"};
constexpr KindDescriptor kComposer670 = {"cdfm-composer-670-module", "CDFM Composer 670 Module"};
constexpr KindDescriptor kDigiboosterPro = {"digibooster-pro-module", "DigiBooster Pro Module"};
constexpr KindDescriptor kDigibooster = {"digibooster-module", "DigiBooster Module"};
constexpr KindDescriptor kDsm = {"dsm-module", "DSM Module"};
constexpr KindDescriptor kDigitalSymphony = {"digital-symphony-module", "Digital Symphony Module"};
constexpr KindDescriptor kDigitalTracker = {"digital-tracker-module", "Digital Tracker Module"};
constexpr KindDescriptor kFmTracker = {"fm-tracker-module", "FM Tracker Module"};
constexpr KindDescriptor kImagoOrpheus = {"imago-orpheus-module", "Imago Orpheus Module"};
constexpr KindDescriptor kIceTracker = {"ice-tracker-module", "Ice Tracker Module"};
constexpr KindDescriptor kSoundtracker26 = {"soundtracker-26-module", "Soundtracker 2.6 Module"};
constexpr KindDescriptor kGalaxySoundSystem = {"galaxy-sound-system-module", "Galaxy Sound System Module"};
// Reached from both "m15" and "stk".
constexpr KindDescriptor kSoundtracker = {"soundtracker-module", "Soundtracker Module"};
constexpr KindDescriptor kMultimediaSound = {"multimedia-sound-module", "MultiMedia Sound Module"};
constexpr KindDescriptor kMadtracker2 = {"madtracker-2-module", "MadTracker 2 Module"};
constexpr KindDescriptor kKarlMorton = {"karl-morton-module", "Karl Morton Music Format Module"};
constexpr KindDescriptor kEpicPsm = {"epic-megagames-psm-module", "Epic MegaGames PSM Module"};
constexpr KindDescriptor kProtracker36 = {"protracker-36-module", "ProTracker 3.6 Module"};
constexpr KindDescriptor kPolytracker = {"polytracker-module", "PolyTracker Module"};
constexpr KindDescriptor kSoundfx = {"soundfx-module", "SoundFX Module"};
constexpr KindDescriptor kStmik = {"stmik-module", "STMIK Module"};
constexpr KindDescriptor kSoundtrackerPro2 = {"soundtracker-pro-2-module", "Soundtracker Pro II Module"};
constexpr KindDescriptor kSymphonie = {"symphonie-module", "Symphonie Module"};
constexpr KindDescriptor kModsGrave = {"mods-grave-module", "Mod's Grave Module"};
constexpr KindDescriptor kGeneralDigitalMusic = {"general-digital-music-module", "General Digital Music Module"};
constexpr KindDescriptor kMo3 = {"mo3-module", "MO3 Module"};

// Holds each descriptor defined above once, though some have two rows in the type table. The two
// lists are kept by hand: a new player-only kind needs an entry here to be listed and a row there
// to be found from a type.
constexpr const KindDescriptor* kPlayerOnly[] = {
    &kOpenmpt, &kDsmiAmf, &kAsylumAmf, &kAms, &kComposer670, &kDigiboosterPro, &kDigibooster, &kDsm,
    &kDigitalSymphony, &kDigitalTracker, &kFmTracker, &kImagoOrpheus, &kIceTracker, &kSoundtracker26,
    &kGalaxySoundSystem, &kSoundtracker, &kMultimediaSound, &kMadtracker2, &kKarlMorton, &kEpicPsm,
    &kProtracker36, &kPolytracker, &kSoundfx, &kStmik, &kSoundtrackerPro2, &kSymphonie, &kModsGrave,
    &kGeneralDigitalMusic, &kMo3,
};

// One row of the lookup. Several rows may lead to one kind, and one type may have several rows, in
// which case their order matters.
struct PlayedType {
    // Compared whole and with case, so "MOD" does not match "mod".
    std::string_view type;
    // Not owned; it points to a descriptor that lives as long as the program.
    const KindDescriptor* kind;
    // Where two formats share a type, the one whose long type begins with this.
    std::string_view typeLongBegins = {};
};

// A type's first row whose long type fits decides.
constexpr PlayedType kPlayedTypes[] = {
    {"it", &kinds::impulseTrackerModule},
    {"mptm", &kOpenmpt},
    {"xm", &kinds::fastTrackerModule},
    {"oxm", &kinds::fastTrackerModule},
    {"s3m", &kinds::screamTracker3Module},
    {"stm", &kinds::screamTracker2Module},
    {"mod", &kinds::protrackerModule},
    {"nst", &kinds::protrackerModule},
    {"mtm", &kinds::multitrackerModule},
    // libopenmpt 0.6 gives both 669 kinds the plain one's long type: a packed extended module
    // is taken for a plain one.
    {"669", &kinds::composer669ExtendedModule, "UNIS 669"},
    {"669", &kinds::composer669Module},
    {"far", &kinds::farandoleModule},
    {"mdl", &kinds::digitrakkerModule},
    {"dmf", &kinds::delusionDigitalMusicFile},
    {"plm", &kinds::disorderTrackerModule},
    {"ult", &kinds::ultraTrackerModule},
    {"okt", &kinds::oktalyzerModule},
    {"med", &kinds::medModule},
    {"amf", &kAsylumAmf, "ASYLUM"},
    {"amf", &kDsmiAmf},
    {"ams", &kAms},
    {"c67", &kComposer670},
    {"dbm", &kDigiboosterPro},
    {"digi", &kDigibooster},
    {"dsm", &kDsm},
    {"dsym", &kDigitalSymphony},
    {"dtm", &kDigitalTracker},
    {"fmt", &kFmTracker},
    {"imf", &kImagoOrpheus},
    {"ice", &kIceTracker},
    {"st26", &kSoundtracker26},
    {"j2b", &kGalaxySoundSystem},
    {"m15", &kSoundtracker},
    {"stk", &kSoundtracker},
    {"mms", &kMultimediaSound},
    {"mt2", &kMadtracker2},
    {"mus", &kKarlMorton},
    {"psm", &kEpicPsm},
    {"pt36", &kProtracker36},
    {"ptm", &kPolytracker},
    {"sfx", &kSoundfx},
    {"sfx2", &kSoundfx},
    {"stx", &kStmik},
    {"stp", &kSoundtrackerPro2},
    {"symmod", &kSymphonie},
    {"wow", &kModsGrave},
    {"gdm", &kGeneralDigitalMusic},
    {"mo3", &kMo3},
};

}  // namespace

// Walks the rows from the top. For "amf" with "ASYLUM Music Format" the first "amf" row fits; with
// another long type its prefix fails and the next row, which asks for none, takes it. A row with a
// prefix must therefore stand above the plain row of its type, or it would never be reached.
const KindDescriptor* kindOfPlayerType(std::string_view type, std::string_view typeLong) {
    for (const PlayedType& played : kPlayedTypes) {
        if (played.type == type && typeLong.starts_with(played.typeLongBegins)) return played.kind;
    }
    // Container types have no row and end here as well, so a caller has to check for null before
    // using the result.
    return nullptr;
}

// Looks for the descriptor's own address in the rows, so the argument must be the shared object
// and not a copy of it. The player-only kinds give true too, because their rows are in the same
// table.
bool playerPlays(const KindDescriptor& kind) {
    for (const PlayedType& played : kPlayedTypes) {
        if (played.kind == &kind) return true;
    }
    return false;
}

// A view of the constant array, with nothing copied, so it stays valid for the whole run.
std::span<const KindDescriptor* const> playerOnlyKinds() { return kPlayerOnly; }

}  // namespace modpeek
