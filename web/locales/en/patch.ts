// English texts: patches.
export default {
  'patch.sectionTitle': 'Patches',
  'patch.isPatchLabel': 'Stitch as a patch',
  'patch.isPatchHint': 'A patch is placed on fabric, tacked down and cut out after stitching.',
  'patch.bundleLabel': 'Place {count} patches together',
  'patch.bundleHint': 'Places the fabric for all patches in one step instead of one by one.',
  'patch.blockedSingle': 'Patches are not bundled in single mode.',
  'patch.blockedRehooping': 'Patches are not bundled when rehooping.',
  'patch.tackStopLabel': 'Stop after tack-down',
  'patch.tackStopHint': 'Stop after each patch or once after all.',
  'patch.stopSummary': 'The machine stops for placing and for trimming the fabric.',
  'patch.hint.placeFabricNth': 'Place the fabric for patch {n} of {count}',
  'patch.hint.placeFabricAll': 'Place the fabric for all {count} patches',
  'patch.hint.trimFabricAll': 'Trim the fabric around all {count} patches',
} satisfies Record<string, string>;
