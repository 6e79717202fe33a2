#pragma once
// Python scripts that put EXIF blocks with maker notes behind the SOI of note.jpg in the working
// folder: exiftool copies a note on from there, and a save must keep it readable.
#include <string>

namespace velmora::test {

// A Canon maker note (one entry, its image type).
// `motorola`: the block in big-endian order, else little-endian; `imageType`: the note's text.
inline std::string CanonMakerNoteScript(bool motorola, const std::string& imageType) {
  const std::string order = motorola ? R"(e=">"; mark=b"MM")" : R"(e="<"; mark=b"II")";
  return "import struct\n" + order + "\nv=b\"" + imageType + R"(\0"; note=64
t=mark+struct.pack(e+"HI",42,8)+struct.pack(e+"H",2)+struct.pack(e+"HHII",0x010F,2,6,38)
t+=struct.pack(e+"HHII",0x8769,4,1,44)+struct.pack(e+"I",0)+b"Canon\0"+struct.pack(e+"H",1)
t+=struct.pack(e+"HHII",0x927C,7,18+len(v),note)+struct.pack(e+"I",0)+b"\0\0"+struct.pack(e+"H",1)
t+=struct.pack(e+"HHII",6,2,len(v),note+18)+struct.pack(e+"I",0)+v
a=b"Exif\0\0"+t
d=open("note.jpg","rb").read()
open("note.jpg","wb").write(d[:2]+b"\xff\xe1"+struct.pack(">H",len(a)+2)+a+d[2:])
)";
}

// A camera's EXIF block, as CameraBlockScript lays it out.
struct TCameraBlock {
  bool motorola = false;  // the block in big-endian order, else little-endian
  // "canon": a directory at the note's start whose offsets count from the block's header (Make
  // "Canon"). "nikon": "Nikon\0", its version and a TIFF header of its own that its offsets count
  // from (Make "NIKON"); as some cameras write it, the value of its last entry (NEFBitDepth, read
  // as "12") lies just past the byte count the EXIF directory gives the note, its other values
  // (MakerNoteVersion 2.10, Quality "Fine") inside it.
  const char* note = "canon";
  // The thumbnail: thumb.jpg (made an odd length, as a camera's often is), or 9 x 7 pixels
  // uncompressed in one strip (189 bytes).
  bool stripThumbnail = false;
  size_t padding = 0;  // zero bytes behind the block's last structure, as some cameras pad it
  // The maker note stands in IFD0, where some cameras put it, not in the EXIF directory (a note
  // of Nikon's form then with its last value inside its byte count).
  bool noteInFirstDirectory = false;
  // The EXIF directory holds the rest of what a camera records of the shot (aperture, program,
  // sensitivity, date, flash, focal length) and points at an interoperability directory.
  bool fullExif = false;
  // The Canon note's owner name ("Owner of the camera") lies behind the thumbnail.
  bool noteValueBehindThumbnail = false;
  // Bytes the second directory counts to the thumbnail beyond it, past the block's end.
  size_t thumbnailPastBlock = 0;
  // The exposure time's count is 500, which takes its value past the block's end.
  bool valueOutside = false;
};

// A Python script that puts a camera's EXIF block behind the SOI of note.jpg in the working
// folder: IFD0 with the make, model, orientation, resolution, date and chroma positioning; the
// EXIF directory with the exposure time, version, components, maker note, FlashPix version,
// colour space, pixel size (note.jpg's) and focal-plane resolution, whose value follows the note;
// then the second directory and its thumbnail, each directory with its values behind it.
inline std::string CameraBlockScript(const TCameraBlock& block) {
  const auto flag = [](bool on) { return on ? std::string("True") : std::string("False"); };
  return std::string("import struct\nmark=b\"") + (block.motorola ? "MM" : "II") +
         "\"; note_kind=\"" + block.note + "\"; strips=" + flag(block.stripThumbnail) +
         "; padding=" + std::to_string(block.padding) +
         "; note_in_ifd0=" + flag(block.noteInFirstDirectory) + "; full=" + flag(block.fullExif) +
         "; owner_behind=" + flag(block.noteValueBehindThumbnail) +
         "; past=" + std::to_string(block.thumbnailPastBlock) +
         "; outside=" + flag(block.valueOutside) + "\n" + R"(e=">" if mark==b"MM" else "<"
def P(f,*v): return struct.pack(e+f,*v)
R=lambda a,b: P("II",a,b)
SIZE={1:1,2:1,3:2,4:4,5:8,7:1,9:4,10:8}
# A directory at `at` with its values right behind it in tag order. A value may be a function of
# the offset it lands at, and may run past the count its entry gives (None: its whole length); a
# number is the offset of a value laid elsewhere.
def lay(entries,at,nxt=0):
    data_at=at+2+12*len(entries)+4; head=P("H",len(entries)); data=b""
    for tag,typ,cnt,val in sorted(entries,key=lambda x:x[0]):
        if isinstance(val,int): head+=P("HHII",tag,typ,cnt,val); continue
        if callable(val): val=val(data_at+len(data))
        if cnt is None: cnt=len(val)//SIZE[typ]
        if cnt*SIZE[typ]<=4: head+=P("HHI",tag,typ,cnt)+val.ljust(4,b"\0"); continue
        head+=P("HHII",tag,typ,cnt,data_at+len(data)); data+=val+b"\0"*(len(val)%2)
    return head+P("I",nxt)+data
owner=b"Owner of the camera".ljust(32,b"\0"); behind=0
def canon(at):
    return lay([(6,2,None,b"IMG:PowerShot JPEG\0"),(7,2,None,b"Firmware Version 1.01\0"),
                (8,4,1,P("I",1001234))]+([(9,2,32,behind)] if owner_behind else []),at)
q=8+2+3*12+4
nikon=b"Nikon\0\x02\x10\0\0"+mark+P("HI",42,8)+P("H",3)+P("HHI",1,7,4)+b"0210"
nikon+=P("HHII",4,2,6,q)+P("HHII",0x0E22,3,4,q+6)+P("I",0)+b"FINE \0"
counted=None if note_in_ifd0 else len(nikon)
note=(0x927C,7,None,canon) if note_kind=="canon" else (0x927C,7,counted,nikon+P("4H",12,0,0,0))
d=open("note.jpg","rb").read(); sof=d.find(b"\xff\xc0"); H,W=struct.unpack(">HH",d[sof+5:sof+9])
ifd0=[(0x010F,2,None,b"Canon\0" if note_kind=="canon" else b"NIKON\0"),
      (0x0110,2,None,b"TEST CAMERA\0"),(0x0112,3,1,P("H",1)),(0x011A,5,1,R(180,1)),
      (0x011B,5,1,R(180,1)),(0x0128,3,1,P("H",2)),(0x0132,2,20,b"2024:05:06 07:08:09\0"),
      (0x0213,3,1,P("H",2))]
exif=[(0x829A,5,500 if outside else 1,R(1,250)),(0x9000,7,4,b"0230"),(0x9101,7,4,b"\1\2\3\0"),
      (0xA000,7,4,b"0100"),(0xA001,3,1,P("H",1)),(0xA002,3,1,P("H",W)),(0xA003,3,1,P("H",H)),
      (0xA20E,5,1,R(4000,1))]
(ifd0 if note_in_ifd0 else exif).append(note)
if full:
    exif+=[(0x829D,5,1,R(28,10)),(0x8822,3,1,P("H",2)),(0x8827,3,1,P("H",200)),
           (0x9003,2,20,b"2024:05:06 07:08:09\0"),(0x9209,3,1,P("H",16)),(0x920A,5,1,R(50,1)),
           (0xA005,4,1,P("I",0))]
interop=[(1,2,4,b"R98\0"),(2,7,4,b"0100")]
if strips:
    th=bytes((i*7)%251 for i in range(9*7*3))
    ifd1=lambda at,length:[(0x0100,3,1,P("H",9)),(0x0101,3,1,P("H",7)),(0x0102,3,3,P("3H",8,8,8)),
                    (0x0103,3,1,P("H",1)),(0x0106,3,1,P("H",2)),(0x0111,4,1,P("I",at)),
                    (0x0115,3,1,P("H",3)),(0x0116,3,1,P("H",7)),(0x0117,4,1,P("I",length)),
                    (0x011A,5,1,R(72,1)),(0x011B,5,1,R(72,1)),(0x0128,3,1,P("H",2))]
else:
    th=open("thumb.jpg","rb").read()
    if len(th)%2==0: th=th[:2]+b"\xff\xfe\0\x03x"+th[2:]
    ifd1=lambda at,length:[(0x0103,3,1,P("H",6)),(0x011A,5,1,R(180,1)),(0x011B,5,1,R(180,1)),
                    (0x0128,3,1,P("H",2)),(0x0201,4,1,P("I",at)),(0x0202,4,1,P("I",length))]
exif_at=8+len(lay(ifd0+[(0x8769,4,1,P("I",0))],8))
interop_at=exif_at+len(lay(exif,exif_at))
if full: exif[-1]=(0xA005,4,1,P("I",interop_at))
ifd1_at=interop_at+(len(lay(interop,interop_at)) if full else 0)
th_at=ifd1_at+len(lay(ifd1(0,0),ifd1_at))
behind=th_at+len(th)+len(th)%2
tail=(b"\0"*(len(th)%2)+owner if owner_behind else b"")+b"\0"*padding
t=mark+P("HI",42,8)+lay(ifd0+[(0x8769,4,1,P("I",exif_at))],8,ifd1_at)+lay(exif,exif_at)
t+=(lay(interop,interop_at) if full else b"")
t+=lay(ifd1(th_at,len(th)+(len(tail)+past if past else 0)),ifd1_at)+th+tail
a=b"Exif\0\0"+t
open("note.jpg","wb").write(d[:2]+b"\xff\xe1"+struct.pack(">H",len(a)+2)+a+d[2:])
)";
}

// CameraBlockScript of a little-endian block with a maker note of Nikon's form and thumb.jpg.
inline std::string NikonMakerNoteScript() {
  return CameraBlockScript({false, "nikon", false, 0});
}

}  // namespace velmora::test
