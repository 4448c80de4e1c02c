// The values of the trackers' headers that need more than one plain field: counts of a list,
// flags, and the parts of a file that a walk finds. Each is read from the bytes of the whole
// file, or of the part named with it.
#pragma once

#include <optional>

#include "formats/layout.h"
#include "formats/readings.h"

namespace modpeek::readings {

// Impulse Tracker: the names in the instrument and sample headers that the offset tables after
// the order list point to, and the song message.
Value impulseInstrumentNames(const Examined& file);
Value impulseSampleNames(const Examined& file);
Value impulseMessage(const Examined& file);
std::optional<LeastLength> impulseLeastLength(const Examined& file);

// Fast Tracker 2: the names in the instrument and sample headers after the patterns.
Value fastTrackerInstrumentNames(const Examined& file);
Value fastTrackerSampleNames(const Examined& file);
std::optional<LeastLength> fastTrackerLeastLength(const Examined& file);

// The program that saved an Impulse Tracker or Scream Tracker 3 module, from the tracker IDs
// that its created-with field is documented to hold and, for the programs that borrowed
// another's ID, the fields beside it; MultiTracker's from its version byte.
Value impulseTracker(const Examined& file);
// The code page of an Impulse Tracker or Fast Tracker module's texts: Windows-1252 where
// ModPlug Tracker or OpenMPT saved it, as its tracker field or tracker name says.
Charset impulseCharset(const Examined& file);
Charset fastTrackerCharset(const HeldBytes& bytes);
// An Impulse Tracker module's title, in its code page.
Value impulseTitle(const Examined& file);
// Fast Tracker's title, in its code page.
Value fastTrackerTitle(const HeldBytes& bytes);
Value screamTracker3Tracker(const HeldBytes& bytes);
// Bit 7 of Scream Tracker 3's master volume: the module plays in stereo.
inline constexpr auto screamTracker3Stereo = byteBit<51, 7>;
Value multitrackerTracker(const HeldBytes& bytes);

// Scream Tracker 3: the instruments' names and DOS file names, where their parapointers point.
Value screamTracker3Orders(const HeldBytes& bytes);
Value screamTracker3Channels(const HeldBytes& bytes);
Value screamTracker3SampleNames(const Examined& file);
Value screamTracker3SampleFileNames(const Examined& file);
std::optional<LeastLength> screamTracker3LeastLength(const Examined& file);

// Composer 669: its sample list after the 0x1F1-byte header, then its patterns of 0x600 bytes,
// then the samples' data.
Value composer669Message(const HeldBytes& bytes);
Value composer669SampleNames(const Examined& file);
std::optional<LeastLength> composer669LeastLength(const Examined& file);

// Farandole Composer: its song text after the header, of the length the header gives, and the
// names of its samples after the patterns.
Value farandoleMessage(const Examined& file);
Value farandoleSampleNames(const Examined& file);

// Digitrakker: the song's values lie in its "IN" block.
std::optional<HeldBytes> digitrakkerInfo(const Examined& file);
Value digitrakkerChannels(const HeldBytes& info);
// Its song message in the "ME" block, and its samples' names in the "IS" block.
Value digitrakkerMessage(const Examined& file);
Value digitrakkerSampleNames(const Examined& file);

// Delusion: the song message of its "CMSG" chunk.
Value delusionMessage(const Examined& file);

// MED: the song's name, its annotation and its instruments' names, where the expansion
// structure points; the program that wrote its version of the format.
Value medTitle(const Examined& file);
Value medAnnotation(const Examined& file);
Value medInstrumentNames(const Examined& file);
Value medTracker(const HeldBytes& bytes);

// Disorder Tracker: each sample's header, where the table after the orders and patterns points.
Value disorderSampleNames(const Examined& file);
Value disorderSampleFileNames(const Examined& file);

// Ultra Tracker: the song text after the header, lines of 32 characters as many as it counts,
// then the sample list, each sample's name first and its DOS file name after it.
Value ultraTrackerVersion(const HeldBytes& bytes);
Value ultraTrackerMessage(const Examined& file);
Value ultraTrackerSampleNames(const Examined& file);
Value ultraTrackerSampleFileNames(const Examined& file);
Value ultraTrackerTracker(const HeldBytes& bytes);

// Oktalyzer: the channel modes of its "CMOD" chunk and the sample list of its "SAMP" chunk.
std::optional<HeldBytes> oktalyzerModes(const Examined& file);
std::optional<HeldBytes> oktalyzerSampleList(const Examined& file);
Value oktalyzerChannels(const HeldBytes& modes);
Value oktalyzerSamples(const HeldBytes& sampleList);
Value oktalyzerSampleNames(const HeldBytes& sampleList);
std::optional<LeastLength> oktalyzerLeastLength(const Examined& file);

// Liquid Tracker.
Value liquidOrders(const HeldBytes& bytes);

// FSM.
Value fsmBitsPerSample(const HeldBytes& bytes);

// Funk Tracker: the song is the part of the order list before its end marker.
Value funkTrackerChannels(const HeldBytes& bytes);
std::optional<HeldBytes> funkTrackerSong(const Examined& file);
Value funkTrackerOrders(const HeldBytes& song);
Value funkTrackerPatterns(const HeldBytes& song);
Value funkTrackerTempo(const HeldBytes& bytes);

// ProTracker and its relatives; their channels are what the tag their signature read names.
Value protrackerSamples(const HeldBytes& bytes);
Value protrackerPatterns(const Examined& file);
std::optional<LeastLength> protrackerLeastLength(const Examined& file);
Value protrackerSampleNames(const HeldBytes& bytes);

// MultiTracker: its sample list after the header, and the comment after its tracks and
// pattern table.
Value multitrackerSampleNames(const Examined& file);
Value multitrackerComment(const Examined& file);
std::optional<LeastLength> multitrackerLeastLength(const Examined& file);

// Scream Tracker 2: its 31 instruments' file names, the only names it keeps.
Value screamTracker2Speed(const HeldBytes& bytes);
Value screamTracker2SampleNames(const HeldBytes& bytes);
std::optional<LeastLength> screamTracker2LeastLength(const Examined& file);

// What the signature decoded: MultiTracker's and MED's version, MultiTracker's and
// ProTracker's channels.
Value signatureVersion(const Examined& file);
Value signatureChannels(const Examined& file);

}  // namespace modpeek::readings
