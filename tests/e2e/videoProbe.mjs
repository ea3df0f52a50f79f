// What ffprobe and gst-discoverer-1.0 read from a saved video: the first video
// stream's codec, size, rate and counted frames, the duration, and the
// discoverer's report.
import { execFileSync } from 'node:child_process';

export function probeVideo(path) {
  const info = JSON.parse(
    execFileSync(
      'ffprobe',
      [
        '-v',
        'error',
        '-select_streams',
        'v:0',
        '-count_frames',
        '-show_entries',
        'stream=codec_name,width,height,r_frame_rate,nb_read_frames:format=duration',
        '-of',
        'json',
        path,
      ],
      { encoding: 'utf8' },
    ),
  );
  const discovered = execFileSync('gst-discoverer-1.0', [path], { encoding: 'utf8' });
  return { stream: info.streams[0], duration: Number(info.format.duration), discovered };
}
