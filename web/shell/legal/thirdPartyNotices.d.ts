// The open-source notices, generated when the page is built (tools/thirdPartyNotices.mjs).
declare module 'virtual:third-party-notices' {
  const text: string;
  export default text;
}
