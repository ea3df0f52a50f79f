// Polish texts: the width profile of satin columns.
export default {
  'satinProfile.title': 'Profil szerokości',
  'satinProfile.info': 'Szerokość kolumny satynowej podąża za profilem.',
  'satinProfile.hint': 'Przeciągaj punkty, aby zmienić szerokość wzdłuż linii. Kliknij krzywą, aby dodać punkt.',
  'satinProfile.position': 'Położenie',
  'satinProfile.remove': 'Usuń punkt',
  'satinProfile.smooth': 'Wygładź',
  'satinProfile.smoothHint': 'Łagodzi gwałtowne zmiany profilu.',
  'satinProfile.point': 'Zaznaczony punkt',
  'satinProfile.narrowWarning': 'Poniżej 1,5 mm szerokości ściegi satynowe mogą być nierówne.',
} satisfies Record<string, string>;
