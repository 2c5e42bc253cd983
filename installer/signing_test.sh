#!/usr/bin/env bash
# Signing with a throwaway self-signed certificate made here: the package step's scripts
# sign tavrel.exe (before its checksum is taken) and the MSI with osslsigncode when
# TAVREL_SIGN_PKCS12 and TAVREL_SIGN_PASSWORD_FILE are set, and osslsigncode verify finds that
# certificate's SHA-256 signature on each; the password shows in no output; half a setting
# fails; without the settings nothing is signed.
#
# usage: signing_test.sh <source dir> <tavrel.exe> <python with olefile> <version> <wixl>
#                        <MinGW copyright file> <GCC copyright file>
set -u
source_dir=$1 exe=$2 python=$3 version=$4 wixl=$5 mingw_copyright=$6 gcc_copyright=$7
. "$source_dir/tools/env.sh"
work=$(mktemp -d /tmp/tavrel-signing.XXXXXX)
trap 'rm -rf "$work"' EXIT

password="throwaway-$RANDOM-$RANDOM"
printf '%s' "$password" >"$work/password"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Tavrel test signer" \
  -keyout "$work/key.pem" -out "$work/cert.pem" >"$work/openssl.log" 2>&1 || die "openssl req: $(cat "$work/openssl.log")"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -passout "file:$work/password" \
  -out "$work/signer.pfx" >>"$work/openssl.log" 2>&1 || die "openssl pkcs12: $(cat "$work/openssl.log")"

package_files() {  # package_files <out>: the package step's program, guide, notices and sums
  cmake -DEXE="$exe" -DGUIDE="$source_dir/doc/README-ja-en.txt" \
    -DMINGW_COPYRIGHT="$mingw_copyright" -DGCC_COPYRIGHT="$gcc_copyright" \
    -DOUT="$1" -DSIGN_URL=https://example.org/tavrel -P "$source_dir/cmake/PackageFiles.cmake"
}
installer() {  # installer <package folder> <output dir>: the package step's MSI (its post-build script)
  cmake -DCPACK_PACKAGE_FILES= -DCPACK_PACKAGE_DIRECTORY="$2" -DCPACK_PACKAGE_FILE_NAME=tavrel \
    -DCPACK_PACKAGE_VERSION="$version" -DCPACK_TAVREL_PYTHON="$python" -DCPACK_TAVREL_MSI_PYTHON="$python" \
    -DCPACK_TAVREL_WIXL="$wixl" -DCPACK_TAVREL_BUILD_MSI="$source_dir/installer/BuildMsi.py" \
    -DCPACK_TAVREL_WXS="$source_dir/installer/tavrel.wxs" -DCPACK_TAVREL_ICON="$source_dir/res/tavrel.ico" \
    -DCPACK_TAVREL_PACKAGE_FILES_DIR="$1" -DCPACK_TAVREL_SIGN_FILE="$source_dir/cmake/SignFile.cmake" \
    -DCPACK_TAVREL_SIGN_URL=https://example.org/tavrel -P "$source_dir/cmake/PackagePostBuild.cmake"
}
verify() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" 2>&1; }

echo "== signed: the program before its checksum, and the installer"
mkdir -p "$work/signed"
(export TAVREL_SIGN_PKCS12="$work/signer.pfx" TAVREL_SIGN_PASSWORD_FILE="$work/password"
 package_files "$work/signed" && installer "$work/signed" "$work/signed") >"$work/signed.log" 2>&1 ||
  fail "the signed package step failed: $(tail -5 "$work/signed.log")"
for f in "$work/signed/tavrel.exe" "$work/signed/tavrel.msi"; do
  out=$(verify "$f")
  grep -q 'Signature verification: ok' <<<"$out" || fail "$(basename "$f") does not verify: $(tail -3 <<<"$out")"
  grep -q 'CN=Tavrel test signer' <<<"$out" || fail "$(basename "$f") is not signed by the test certificate"
  grep -qi 'sha256' <<<"$out" || fail "$(basename "$f") has no SHA-256 digest"
done
grep -q 'https://example.org/tavrel' < <(verify "$work/signed/tavrel.exe"; strings -a "$work/signed/tavrel.exe") ||
  fail "the program's signature does not carry the URL"
(cd "$work/signed" && grep ' tavrel.exe$' SHA256SUMS | sha256sum --quiet -c) ||
  fail "SHA256SUMS does not match the signed program"
grep -qF "$password" "$work/signed.log" && fail "the password shows in the package step's output"

echo "== half a setting fails; no setting signs nothing"
(export TAVREL_SIGN_PKCS12="$work/signer.pfx"; unset TAVREL_SIGN_PASSWORD_FILE
 package_files "$work/half") >"$work/half.log" 2>&1 && fail "signing with a certificate but no password file succeeded"
mkdir -p "$work/plain"
(unset TAVREL_SIGN_PKCS12 TAVREL_SIGN_PASSWORD_FILE
 package_files "$work/plain" && installer "$work/plain" "$work/plain") >"$work/plain.log" 2>&1 ||
  fail "the unsigned package step failed: $(tail -5 "$work/plain.log")"
cmp -s "$work/plain/tavrel.exe" "$exe" || fail "the unsigned program is not the built one"
verify "$work/plain/tavrel.msi" | grep -q 'Signature verification: ok' && fail "the MSI was signed without a certificate"
tavrel_verdict "signing"
