// One numbered step of Breed Designer: its number in a disc, its title, and its content.
import type { ReactNode } from 'react';
import { Card, CardContent, CardHeader, CardTitle } from '@/shell/ui/card';

export function StepCard({ step, title, children }: { step: number; title: string; children: ReactNode }) {
  return (
    <Card size="sm">
      <CardHeader>
        <CardTitle className="flex items-center gap-2.5">
          <span
            aria-hidden
            className="inline-flex size-6 items-center justify-center rounded-full bg-primary text-xs font-semibold text-primary-foreground"
          >
            {step}
          </span>
          {title}
        </CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">{children}</CardContent>
    </Card>
  );
}
